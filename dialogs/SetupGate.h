// Lets one setup run at a time. A setup's reads and writes run the message loop, so a second
// request (a shortcut, a double click, a menu item) can arrive while one runs; starting it
// inside the first would share the data-output flag and the reply wait with it.
#pragma once

#include <functional>

class TSetupGate {
public:
    // Runs setup unless one is already running; false when the request was ignored.
    bool Run(const std::function<void()>& setup);
    bool Busy() const { return FBusy; }

private:
    bool FBusy = false;
};
