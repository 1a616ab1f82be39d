#include "comm/CommHost.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace comm {
namespace {

// Used when no application installed a host: a toolkit-less caller (tests, tools) waits with a
// short sleep instead of spinning.
class TDefaultHost : public CommHost {
public:
    void ProcessMessages() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    bool Terminated() const override { return false; }
    void HandleException(const std::string& message) override {
        std::fprintf(stderr, "serial worker: %s\n", message.c_str());
    }
};

TDefaultHost& DefaultHost() {
    static TDefaultHost host;
    return host;
}

std::atomic<CommHost*> InstalledHost{nullptr};

} // namespace

CommHost& Host() {
    CommHost* host = InstalledHost.load(std::memory_order_acquire);
    return host ? *host : DefaultHost();
}

void SetHost(CommHost* host) {
    InstalledHost.store(host, std::memory_order_release);
}

} // namespace comm
