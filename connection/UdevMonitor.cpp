/*
 * Listens to udev for tty devices and reports the nodes that AppearedNode picks from the events.
 * OpenUdevTtyMonitor sets up the udev context and the monitor and hands both to TUdevTtyMonitor,
 * or returns null if a step fails. From then on the socket notifier calls Take from the Qt event
 * loop.
 */
#include "connection/DeviceEvent.h"
#include "connection/DeviceMonitor.h"

#include <QObject>
#include <QSocketNotifier>
#include <libudev.h>
#include <memory>
#include <string>

namespace {

// One deleter serves the three udev types by overload; each call gives back one reference.
struct TUdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

// udev returns null for a property the device lacks, and a std::string must not be built from
// null.
std::string Text(const char* s) {
    return s ? std::string(s) : std::string();
}

TDeviceEvent EventOf(udev_device* device) {
    return {Text(udev_device_get_action(device)), Text(udev_device_get_subsystem(device)),
            Text(udev_device_get_devnode(device))};
}

class TUdevTtyMonitor : public TDeviceMonitor {
public:
    TUdevTtyMonitor(std::unique_ptr<udev, TUdevDeleter> u,
                    std::unique_ptr<udev_monitor, TUdevDeleter> monitor)
        : FUdev(std::move(u)), FMonitor(std::move(monitor)),
          FNotifier(std::make_unique<QSocketNotifier>(udev_monitor_get_fd(FMonitor.get()),
                                                      QSocketNotifier::Read)) {
        QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(),
                         [this] { Take(); });
    }

private:
    // Every waiting event is taken, so the socket does not stay readable and spin.
    void Take() {
        // A null device means that nothing more is waiting, and ends the loop.
        while (std::unique_ptr<udev_device, TUdevDeleter> device{
            udev_monitor_receive_device(FMonitor.get())}) {
            if (const auto node = AppearedNode(EventOf(device.get())))
                Added(*node);
        }
    }

    // Members are destroyed in reverse order: the notifier, the monitor, then the context.
    std::unique_ptr<udev, TUdevDeleter> FUdev;
    std::unique_ptr<udev_monitor, TUdevDeleter> FMonitor;
    // Before the monitor whose socket it watches goes.
    std::unique_ptr<QSocketNotifier> FNotifier;
};

} // namespace

std::unique_ptr<TDeviceMonitor> OpenUdevTtyMonitor(TUdevSource source) {
    std::unique_ptr<udev, TUdevDeleter> u{udev_new()};
    if (!u)
        return nullptr;
    std::unique_ptr<udev_monitor, TUdevDeleter> monitor{udev_monitor_new_from_netlink(
        u.get(), source == TUdevSource::AfterRules ? "udev" : "kernel")};
    // The filter is added before receiving is enabled, so events of other subsystems are not
    // queued in between.
    if (!monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0 || udev_monitor_get_fd(monitor.get()) < 0)
        return nullptr;
    return std::make_unique<TUdevTtyMonitor>(std::move(u), std::move(monitor));
}
