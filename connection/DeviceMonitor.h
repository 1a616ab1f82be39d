// Tells when a serial device node appears, so that a watched port can be opened at once. The
// system's monitor (udev) may be missing; the re-probe of TPortWatch never depends on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TDeviceMonitor {
public:
    // devNode: the device node that appeared, e.g. /dev/ttyUSB0. Called on the thread that
    // made the monitor, from its event loop.
    using TAdded = std::function<void(const std::string& devNode)>;
    virtual ~TDeviceMonitor() = default;
    void OnAdded(TAdded added) { FAdded = std::move(added); }

protected:
    void Added(const std::string& devNode) const {
        if (FAdded)
            FAdded(devNode);
    }

private:
    TAdded FAdded;
};

// A monitor that is told its events, where no system monitor can be used (tests, benchmarks).
class TToldDeviceMonitor : public TDeviceMonitor {
public:
    void Tell(const std::string& devNode) const { Added(devNode); }
};

// Where the monitor's events come from: the udev daemon, once its rules have run (the by-id
// links exist then), or the kernel itself, before any rule (where no daemon runs).
enum class TUdevSource { AfterRules, Kernel };

// A monitor of the tty subsystem's add events through libudev (AppearedNode decides which
// count); null where none can be opened (no udev, no netlink socket in a container). Its events
// come through the event loop of the thread that opened it.
std::unique_ptr<TDeviceMonitor> OpenUdevTtyMonitor(TUdevSource source = TUdevSource::AfterRules);
