#include "dialogs/SetupGate.h"

namespace {
// Opens the gate again however the setup ends, an exception included.
struct TReleaseOnExit {
    bool& busy;
    ~TReleaseOnExit() { busy = false; }
};
} // namespace

bool TSetupGate::Run(const std::function<void()>& setup) {
    if (FBusy)
        return false;
    FBusy = true;
    TReleaseOnExit release{FBusy};
    setup();
    return true;
}
