/*
 * Appends the states a port connection reports to a list in order of arrival, and gives GoogleTest
 * readable state names for its failure messages.
 */
#include "tests/support/ConnectionStates.h"

#include <QCoreApplication>
#include <QThread>

TConnectionStates::TConnectionStates(TPortConnection& port) {
    QObject::connect(&port, &TPortConnection::StateChanged, this, [this](TConnectionState s) {
        Seen.push_back(s);
        // The flag never rises again: one report off the application's thread leaves it false.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            AllOnUiThread = false;
    });
}

void PrintTo(TConnectionState state, std::ostream* os) {
    switch (state) {
    case TConnectionState::Closed:
        *os << "Closed";
        return;
    case TConnectionState::Open:
        *os << "Open";
        return;
    case TConnectionState::Lost:
        *os << "Lost";
        return;
    }
    *os << "state " << int(state);
}
