#include "dialogs/SetupGate.h"

#include "dialogs/ScopeExit.h"

bool TSetupGate::Run(const std::function<void()>& setup) {
    if (FBusy)
        return false;
    FBusy = true;
    // Open again however the setup ends, an exception included.
    TScopeExit release([this] { FBusy = false; });
    setup();
    return true;
}
