// The system's device monitor: which recorded hot-plug events tell the watch that a node has
// appeared, and, where the test may make the kernel announce a device (root, a writable
// sysfs), the monitor's own handler receiving those announcements, straight from the kernel and
// through a udev daemon after its rules.
#include "connection/DeviceEvent.h"
#include "connection/DeviceMonitor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(DeviceEvent, OnlyTheAddOfATtyWithANodeCounts) {
    // As `udevadm monitor --udev --property` shows them (ACTION, SUBSYSTEM, DEVNAME).
    const struct {
        const char* what;
        TDeviceEvent event;
        std::optional<std::string> node;
    } cases[] = {
        // An FTDI adapter plugged in: the USB device, its interface, the usb-serial port and
        // at last the tty with its node.
        {"the adapter's USB device", {"add", "usb", "/dev/bus/usb/001/005"}, std::nullopt},
        {"its interface", {"add", "usb", ""}, std::nullopt},
        {"the usb-serial port", {"add", "usb-serial", ""}, std::nullopt},
        {"the tty", {"add", "tty", "/dev/ttyUSB0"}, "/dev/ttyUSB0"},
        {"the driver bound", {"bind", "usb", ""}, std::nullopt},
        // The same adapter pulled, and what else a tty sees.
        {"the tty removed", {"remove", "tty", "/dev/ttyUSB0"}, std::nullopt},
        {"the usb-serial port removed", {"remove", "usb-serial", ""}, std::nullopt},
        {"a change of the tty", {"change", "tty", "/dev/ttyUSB0"}, std::nullopt},
        {"the tty renamed", {"move", "tty", "/dev/ttyUSB1"}, std::nullopt},
        {"a tty without a node", {"add", "tty", ""}, std::nullopt},
        {"no action", {"", "tty", "/dev/ttyUSB0"}, std::nullopt},
        // Other serial ports.
        {"a CDC ACM adapter", {"add", "tty", "/dev/ttyACM0"}, "/dev/ttyACM0"},
        {"a PCI serial card", {"add", "tty", "/dev/ttyS4"}, "/dev/ttyS4"},
        {"a printer's node", {"add", "usbmisc", "/dev/usb/lp0"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppearedNode(c.event), c.node) << c.what;
}

// Virtual consoles nobody uses as a sensor port: the kernel announces them again when "add" or
// "change" is written to their uevent file, which only root may do.
const std::string AddedTty = "tty63";
const std::string ChangedTty = "tty62";

std::string UeventFile(const std::string& tty) {
    return "/sys/class/tty/" + tty + "/uevent";
}

// Why the kernel cannot be made to announce the test's consoles here; empty when it can.
std::string WhyNoUevents() {
    if (::geteuid() != 0)
        return "only root can make the kernel announce a device";
    for (const std::string& tty : {AddedTty, ChangedTty})
        if (::access(UeventFile(tty).c_str(), W_OK) != 0)
            return UeventFile(tty) + " cannot be written here (no such console, or sysfs is " +
                   "read-only)";
    return {};
}

bool Announce(const std::string& tty, const char* action) {
    std::ofstream out(UeventFile(tty));
    out << action;
    out.close();
    return bool(out);
}

// What a monitor reports, and the announcements that make it report.
struct TAnnounced {
    explicit TAnnounced(std::unique_ptr<TDeviceMonitor> monitor) : Monitor(std::move(monitor)) {
        if (Monitor)
            Monitor->OnAdded([this](const std::string& node) { Nodes.push_back(node); });
    }
    // A change of one console, then the add of the other: the kernel sends them in this order,
    // so once the add is reported the change has been taken as well.
    void ChangeThenAdd() {
        ASSERT_TRUE(Announce(ChangedTty, "change"));
        ASSERT_TRUE(Announce(AddedTty, "add"));
    }
    bool Has(const std::string& node) const {
        return std::find(Nodes.begin(), Nodes.end(), node) != Nodes.end();
    }

    std::unique_ptr<TDeviceMonitor> Monitor;
    std::vector<std::string> Nodes;
};

void ExpectOnlyTheAdd(TAnnounced& announced) {
    EXPECT_TRUE(WaitUntil([&] { return announced.Has("/dev/" + AddedTty); }, 20000))
        << "the monitor's handler reported no add of /dev/" << AddedTty;
    EXPECT_FALSE(announced.Has("/dev/" + ChangedTty)) << "a change was taken for an add";
}

TEST(UdevMonitor, TheKernelsAddOfATtyReachesTheHandler) {
    const std::string why = WhyNoUevents();
    if (!why.empty())
        GTEST_SKIP() << why;
    TAnnounced announced(OpenUdevTtyMonitor(TUdevSource::Kernel));
    ASSERT_TRUE(announced.Monitor) << "no kernel uevent socket";
    announced.ChangeThenAdd();
    ExpectOnlyTheAdd(announced);
}

// A udev daemon for the test: the one running, or one the test starts and ends. A lock keeps
// parallel tests from ending a daemon another still uses.
class TUdevDaemon {
public:
    TUdevDaemon() {
        FLock = ::open("/run/lock/qyx-udevd-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FLock < 0 || ::flock(FLock, LOCK_EX) != 0) {
            FWhyNot = "cannot take the test's udev lock";
            return;
        }
        if (Answers())
            return;
        const char* const daemon = "/lib/systemd/systemd-udevd";
        if (::access(daemon, X_OK) != 0) {
            FWhyNot = std::string("no udev daemon runs and there is no ") + daemon +
                      " to start (package udev)";
            return;
        }
        FDaemon.setStandardErrorFile(QProcess::nullDevice());
        FDaemon.setStandardOutputFile(QProcess::nullDevice());
        FDaemon.start(QString::fromLatin1(daemon), {});
        if (!FDaemon.waitForStarted(10000) || !WaitUntil([] { return Answers(); }, 10000))
            FWhyNot = "the udev daemon started here does not answer (a container without it?)";
    }
    ~TUdevDaemon() {
        if (FDaemon.state() != QProcess::NotRunning) {
            FDaemon.terminate();
            if (!FDaemon.waitForFinished(10000))
                FDaemon.kill();
            FDaemon.waitForFinished(10000);
        }
        if (FLock >= 0)
            ::close(FLock);
    }
    const std::string& WhyNot() const { return FWhyNot; }

private:
    static bool Answers() {
        QProcess ping;
        ping.start(QStringLiteral("udevadm"),
                   {QStringLiteral("control"), QStringLiteral("--ping")});
        return ping.waitForFinished(5000) && ping.exitStatus() == QProcess::NormalExit &&
               ping.exitCode() == 0;
    }

    int FLock = -1;
    QProcess FDaemon;
    std::string FWhyNot;
};

TEST(UdevMonitor, TheAddOfATtyReachesTheHandlerAfterTheDaemonsRules) {
    const std::string why = WhyNoUevents();
    if (!why.empty())
        GTEST_SKIP() << why;
    TUdevDaemon daemon;
    if (!daemon.WhyNot().empty())
        GTEST_SKIP() << daemon.WhyNot();
    TAnnounced announced(OpenUdevTtyMonitor());
    ASSERT_TRUE(announced.Monitor) << "no udev monitor although the daemon runs";
    announced.ChangeThenAdd();
    ExpectOnlyTheAdd(announced);
}

} // namespace
