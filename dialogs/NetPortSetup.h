// Network port setup: the operator names a sensor on the network (host, port, raw TCP or
// RFC 2217); the port is closed and opened again under that name, as the Communication setup
// closes and opens it, and a failed open is told in the same box.
#pragma once

#include "connection/PortConnection.h"

class TNetPortDlg;
class TTimersPaused;

class TNetPortSetup {
public:
    // places: where a local port name's device is, for a Cancel that reopens a local port.
    // paused: the timers this setup stops while it runs and gives back when it ends.
    TNetPortSetup(TNetPortDlg& dlg, TPortConnection& port, TTimersPaused& paused,
                  TPortPlaces places = {});
    void Run();

private:
    TNetPortDlg& FDlg;
    TPortConnection& FPort;
    TTimersPaused& FPaused;
    TPortPlaces FPlaces;
};
