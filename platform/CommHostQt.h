// Connects the serial component to the Qt application: its waits run our message loop, and an
// exception on a serial worker is shown on the user-interface thread.
#pragma once

#include "comm/CommHost.h"

#include <atomic>

class TCommHostQt : public comm::CommHost {
public:
    TCommHostQt();
    ~TCommHostQt() override;
    void ProcessMessages() override;
    bool Terminated() const override;
    void HandleException(const std::string& message) override;
    void SetTerminated() { FTerminated = true; }

private:
    std::atomic<bool> FTerminated{false};
};
