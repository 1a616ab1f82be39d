// Connects the serial component to the Qt application: its waits run our message loop, and an
// exception on a serial worker is shown on the user-interface thread.
#pragma once

#include "comm/CommHost.h"

#include <atomic>
#include <memory>
#include <thread>

class TCrossThreadCall;

class TCommHostQt : public comm::CommHost {
public:
    // Made on the user-interface thread, whose message loop the waits run.
    TCommHostQt();
    ~TCommHostQt() override;
    void ProcessMessages() override;
    bool Terminated() const override;
    void HandleException(const std::string& message) override;
    void SetTerminated() { FTerminated = true; }

private:
    std::atomic<bool> FTerminated{false};
    const std::thread::id FLoopThread = std::this_thread::get_id();
    // Carries worker exceptions to the loop thread; none without an application.
    std::unique_ptr<TCrossThreadCall> FCalls;
};
