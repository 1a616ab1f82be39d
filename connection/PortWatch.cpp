/*
 * Brings a lost port back: signals of the connection start and stop a repeating timer, and each
 * timeout or matching device event leads to TryReopen. The running timer is itself the record of
 * whether the watch is on. With a monitor factory set, Start makes the monitor and Stop drops it a
 * little later.
 */
#include "connection/PortWatch.h"

#include "connection/PortNames.h"

#include <QTimer>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

bool NamesDevice(const std::string& portName, const std::string& devNode,
                 const std::string& devDir) {
    const auto path = PortDevicePath(portName, devDir);
    if (!path)
        return false;
    if (*path == devNode)
        return true;
    char resolved[PATH_MAX];
    // realpath fails when the path or the link's target is gone, and the answer is then no.
    return realpath(path->c_str(), resolved) != nullptr && devNode == resolved;
}

TPortWatch::TPortWatch(TPortConnection& port, std::unique_ptr<TDeviceMonitor> monitor,
                       QObject* parent, TPortPlaces places, int reprobeMs)
    : QObject(parent), FPort(port), FPlaces(std::move(places)), FTimer(new QTimer(this)) {
    FTimer->setInterval(reprobeMs);
    connect(FTimer, &QTimer::timeout, this, [this] { TryReopen(); });
    connect(&FPort, &TPortConnection::StateChanged, this, [this](TConnectionState state) {
        // Other states leave the watch as it is.
        if (state == TConnectionState::Lost)
            Start();
        else if (state == TConnectionState::Open)
            Stop();
    });
    connect(&FPort, &TPortConnection::OpenRefused, this, [this] { Start(); });
    connect(&FPort, &TPortConnection::Released, this, [this] { Stop(); });
    SetMonitor(std::move(monitor));
}

TPortWatch::~TPortWatch() = default;

bool TPortWatch::Watching() const {
    return FTimer->isActive();
}

void TPortWatch::SetMonitor(std::unique_ptr<TDeviceMonitor> monitor) {
    FMonitor = std::move(monitor);
    if (FMonitor)
        FMonitor->OnAdded([this](const std::string& devNode) { DeviceAdded(devNode); });
}

void TPortWatch::MakeMonitorWhileWatching(std::function<std::unique_ptr<TDeviceMonitor>()> make) {
    FMakeMonitor = std::move(make);
    // A null pointer here drops the present monitor; Start makes the next one.
    SetMonitor(Watching() && FMakeMonitor ? FMakeMonitor() : nullptr);
}

void TPortWatch::Start() {
    // A second start must not set the running interval back to its beginning.
    if (FTimer->isActive())
        return;
    FTimer->start();
    if (FMakeMonitor && !FMonitor)
        SetMonitor(FMakeMonitor());
}

void TPortWatch::Stop() {
    FTimer->stop();
    // Not at once: the monitor's own event may be what opened the port.
    if (FMakeMonitor && FMonitor)
        QTimer::singleShot(0, this, [this] {
            // The watch may have started again before the event loop got here, and then it still
            // needs its monitor.
            if (!Watching())
                FMonitor.reset();
        });
}

bool TPortWatch::TryReopen() {
    if (!Watching() || FTrying)
        return false;
    // A network port: nothing to look at first, the connection itself is the look. Its open
    // runs the message loop, where nothing may start another try (it would cancel this one).
    if (IsNetworkPortName(FPort.PortName())) {
        // While this is set, a timeout or device event that arrives during the open returns at the
        // check on top.
        FTrying = true;
        const bool opened = !FPort.OpenAtStart(FPlaces);
        FTrying = false;
        if (opened)
            emit Reopened();
        return opened;
    }
    const auto path = PortDevicePath(FPort.PortName(), FPlaces.devDir);
    if (!path) {
        // Waiting cannot turn this text into a device path, so the tries end until a signal of the
        // port starts them again.
        Stop();
        return false;
    }
    // Most tries find nothing there: a stat costs less than opening the device.
    struct stat st {};
    if (stat(path->c_str(), &st) != 0)
        return false;
    if (FPort.OpenAtStart(FPlaces))
        return false;
    emit Reopened();
    return true;
}

void TPortWatch::DeviceAdded(const std::string& devNode) {
    // Events of other devices are dropped here, so they cause no open.
    if (Watching() && NamesDevice(FPort.PortName(), devNode, FPlaces.devDir))
        TryReopen();
}
