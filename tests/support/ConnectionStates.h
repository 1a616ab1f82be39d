// Records the states a port connection reports, and on which thread.
#pragma once

#include "connection/PortConnection.h"

#include <QObject>
#include <ostream>
#include <vector>

// A QObject, so that reports after its end (a window closing later) reach nothing.
class TConnectionStates : public QObject {
public:
    explicit TConnectionStates(TPortConnection& port);
    std::vector<TConnectionState> Seen;
    // Every report came on the thread of the application's event loop.
    bool AllOnUiThread = true;
};

void PrintTo(TConnectionState state, std::ostream* os);
