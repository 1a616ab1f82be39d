#include "connection/DeviceMonitor.h"

#include <QObject>
#include <QSocketNotifier>
#include <libudev.h>
#include <memory>
#include <string>

namespace {

struct TUdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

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
        while (std::unique_ptr<udev_device, TUdevDeleter> device{
            udev_monitor_receive_device(FMonitor.get())}) {
            const char* action = udev_device_get_action(device.get());
            const char* node = udev_device_get_devnode(device.get());
            if (action && node && std::string(action) == "add")
                Added(node);
        }
    }

    std::unique_ptr<udev, TUdevDeleter> FUdev;
    std::unique_ptr<udev_monitor, TUdevDeleter> FMonitor;
    // Before the monitor whose socket it watches goes.
    std::unique_ptr<QSocketNotifier> FNotifier;
};

} // namespace

std::unique_ptr<TDeviceMonitor> OpenUdevTtyMonitor() {
    std::unique_ptr<udev, TUdevDeleter> u{udev_new()};
    if (!u)
        return nullptr;
    // The "udev" source: events after the rules ran, so by-id links exist when they come.
    std::unique_ptr<udev_monitor, TUdevDeleter> monitor{
        udev_monitor_new_from_netlink(u.get(), "udev")};
    if (!monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0 || udev_monitor_get_fd(monitor.get()) < 0)
        return nullptr;
    return std::make_unique<TUdevTtyMonitor>(std::move(u), std::move(monitor));
}
