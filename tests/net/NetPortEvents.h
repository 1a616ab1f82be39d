// Records what a TNetPort raises on its worker, for the tests to wait on.
#pragma once

#include "comm/CommHost.h"
#include "net/NetPort.h"
#include "tests/net/NetTestSupport.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

// The constructor puts handlers into the port that write the fields under FLock, and the getters
// copy them out under the same lock, so a test can poll while the worker is still recording. The
// handlers hold a pointer to this object, so it must stay at one address while the port can raise
// events.
class TNetPortEvents {
public:
    explicit TNetPortEvents(TNetPort& port) {
        port.OnOpened = [this](TNetPort*, const std::optional<TNetFailure>& failure) {
            std::lock_guard<std::mutex> lock(FLock);
            // A failed open counts too: tests wait for the count to move and only then look at
            // FFailure, which holds the outcome of the latest open.
            ++FOpened;
            FFailure = failure;
        };
        port.OnReceive = [this](TNetPort*, char* buffer, uint32_t size) {
            std::lock_guard<std::mutex> lock(FLock);
            FData.append(buffer, size);
            // Reads one byte past the chunk, which size does not include. One missing zero sets
            // the flag for good.
            if (buffer[size] != '\0')
                FUnterminated = true;
        };
        port.OnHangUp = [this](TNetPort*) {
            std::lock_guard<std::mutex> lock(FLock);
            ++FHangUps;
        };
    }

    int Opened() const {
        std::lock_guard<std::mutex> lock(FLock);
        return FOpened;
    }
    std::optional<TNetFailure> Failure() const {
        std::lock_guard<std::mutex> lock(FLock);
        return FFailure;
    }
    std::string Data() const {
        std::lock_guard<std::mutex> lock(FLock);
        return FData;
    }
    void ClearData() {
        std::lock_guard<std::mutex> lock(FLock);
        FData.clear();
    }
    int HangUps() const {
        std::lock_guard<std::mutex> lock(FLock);
        return FHangUps;
    }
    // Every chunk had its zero byte after it.
    bool Terminated() const {
        std::lock_guard<std::mutex> lock(FLock);
        return !FUnterminated;
    }
    // Searches everything gathered since the last ClearData, so a needle split over two chunks is
    // found, and one that came earlier matches at once.
    bool WaitData(const std::string& needle, int timeoutMs = 5000) const {
        return nettest::WaitUntil([&] { return Data().find(needle) != std::string::npos; },
                                  timeoutMs);
    }

private:
    mutable std::mutex FLock;
    int FOpened = 0;
    std::optional<TNetFailure> FFailure;
    std::string FData;
    bool FUnterminated = false;
    int FHangUps = 0;
};

// A host for one test that counts the passes of the message loop a wait made.
class TCountingHost : public comm::CommHost {
public:
    TCountingHost() { comm::SetHost(this); }
    ~TCountingHost() override { comm::SetHost(nullptr); }
    void ProcessMessages() override {
        // Counted before OnPass runs, so the hook sees 1 on the first pass.
        ++Passes;
        if (OnPass)
            OnPass();
        // Keeps a waiting loop from spinning, and makes a pass last at least 1 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool Terminated() const override { return Terminate.load(); }
    void HandleException(const std::string&) override {}

    std::atomic<int> Passes{0};
    std::atomic<bool> Terminate{false};
    std::function<void()> OnPass;
};
