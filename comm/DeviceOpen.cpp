#include "comm/DeviceOpen.h"

#include "comm/CommError.h"
#include "comm/DeviceOpenHolders.h"
#include "comm/OpenReason.h"
#include "comm/ShownName.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace comm {

namespace {

std::string FirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string Resolved(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// How the operator's lines call the device: its name under /dev ("ttyACM0", "pts/3").
std::string ShownName(const std::string& path) {
    const std::string real = Resolved(path);
    return ShownPortName(real.compare(0, 5, "/dev/") == 0 ? real.substr(5) : real);
}

// Whether sysRoot/class/tty/name/dev gives this device number ("4:64").
bool SysfsNameIs(const std::string& sysRoot, const std::string& name, dev_t device) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    const std::string dev = FirstLine(sysRoot + "/class/tty/" + name + "/dev");
    return dev == std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
}

bool IsSerialTtyNode(const std::string& path, dev_t device, const std::string& sysRoot) {
    const std::string real = Resolved(path);
    const std::string name = real.substr(real.rfind('/') + 1);
    struct stat st;
    return SysfsNameIs(sysRoot, name, device) &&
           ::stat((sysRoot + "/class/tty/" + name + "/device").c_str(), &st) == 0;
}

// The kernel's console names ("tty0 ttyS0") that have this device number, the first one.
std::string ConsoleName(const std::string& sysRoot, dev_t device) {
    std::istringstream names(FirstLine(sysRoot + "/class/tty/console/active"));
    std::string name;
    while (names >> name)
        if (SysfsNameIs(sysRoot, name, device))
            return name;
    return {};
}

// This process's controlling terminal, from field 7 of /proc/self/stat; 0 when it has none.
dev_t ControllingTerminal() {
    const std::string stat = FirstLine("/proc/self/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long ppid = 0, pgrp = 0, session = 0;
    unsigned long ttyNr = 0;
    if (!(fields >> state >> ppid >> pgrp >> session >> ttyNr))
        return 0;
    return ::makedev((ttyNr >> 8) & 0xfff, (ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00));
}

// The processes' open files: looked at once an open needs them, and at most once per open.
class THolderLook {
public:
    explicit THolderLook(const TDeviceCheck& check) : FCheck(check) {}
    const TDeviceHolders& Get() {
        if (FCheck.holders)
            return *FCheck.holders;
        if (!FScanned)
            FScanned = TDeviceHolders::Scan(FCheck.procRoot);
        return *FScanned;
    }

private:
    const TDeviceCheck& FCheck;
    std::optional<TDeviceHolders> FScanned;
};

// A pty slave whose exclusive flag is set while no program has it open: the program that set
// it was killed before it could clear it, and a pty keeps the flag as long as its master is
// open. Whoever holds the master can clear it, or give it up with a restart.
// Empty where this process has the slave open itself: its own holder has not ended.
std::string AbandonedExclusiveText(const std::string& path, dev_t device, THolderLook& look,
                                   TOpenCause* cause) {
    if (look.Get().HeldHere(device))
        return {};
    const std::optional<TDeviceHolder> master = look.Get().FindMaster(device);
    *cause = {TOpenCause::TKind::AbandonedExclusive, ShownName(path),
              master ? master->name : std::string(), master ? long(master->pid) : 0L};
    std::string restart = "restart the program that holds the terminal's other end";
    if (master)
        restart = "restart " + (master->name.empty() ? std::string("the program") : master->name) +
                  " (pid " + std::to_string(master->pid) +
                  "), which holds the terminal's other end,";
    return ShownName(path) + " is still marked for exclusive use by a program that has ended; " +
           restart + " to clear the mark";
}

int Refuse(TOpenError& error, int err, std::string detail = {}, TOpenCause cause = {}) {
    error.err = err;
    error.detail = std::move(detail);
    error.cause = error.detail.empty() ? TOpenCause{} : std::move(cause);
    return -1;
}

// Why the node at path must not be opened, or 0.
int CheckNode(const std::string& path, const struct stat& st, TOpenError& error,
              const TDeviceCheck& check, THolderLook& look) {
    // What the refused read-write open of a folder would have said.
    if (S_ISDIR(st.st_mode))
        return Refuse(error, EISDIR);
    if (!S_ISCHR(st.st_mode))
        return Refuse(error, ENOTTY);
    if (IsPtySlave(st.st_rdev)) {
        if (st.st_rdev == ControllingTerminal())
            return Refuse(error, ENOTTY);
    } else if (!IsSerialTtyNode(path, st.st_rdev, check.sysRoot)) {
        return Refuse(error, ENOTTY);
    }
    const std::string console = ConsoleName(check.sysRoot, st.st_rdev);
    if (!console.empty())
        return Refuse(error, EBUSY,
                      ShownName(path) + " is the system console; it is not used for the sensor",
                      {TOpenCause::TKind::Console, ShownName(path), {}, 0});
    const std::optional<TDeviceHolder> holder = look.Get().Find(st.st_rdev);
    if (holder)
        return Refuse(error, EBUSY,
                      ShownName(path) + " is in use by " +
                          (holder->name.empty() ? std::string("another program") : holder->name) +
                          " (pid " + std::to_string(holder->pid) + ")",
                      {TOpenCause::TKind::InUse, ShownName(path), holder->name, long(holder->pid)});
    return 0;
}

} // namespace

int OpenDeviceExclusive(const std::string& path, TOpenError& error, const TDeviceCheck& check) {
    error = {};
    struct stat before;
    if (path.empty() || ::stat(path.c_str(), &before) != 0)
        return Refuse(error, path.empty() ? ENOENT : errno);
    THolderLook look(check);
    if (CheckNode(path, before, error, check, look) != 0)
        return -1;

    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        // Only the exclusive flag refuses a pty slave with EBUSY, and no holder was found.
        if (e == EBUSY && IsPtySlave(before.st_rdev)) {
            TOpenCause cause;
            std::string text = AbandonedExclusiveText(path, before.st_rdev, look, &cause);
            return Refuse(error, e, std::move(text), std::move(cause));
        }
        return Refuse(error, e);
    }
    // The name may have been swapped for another node between the check and the open.
    struct stat after;
    if (::fstat(fd, &after) != 0 || !S_ISCHR(after.st_mode) || after.st_rdev != before.st_rdev) {
        ::close(fd);
        return Refuse(error, ENOTTY);
    }
    // flock holds off every other opener, root included; TIOCEXCL alone does not stop root.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = (errno == EWOULDBLOCK) ? EBUSY : errno;
        ::close(fd);
        return Refuse(error, e);
    }
    // Root gets past another holder's exclusive flag; that holder keeps it (a plain close here).
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
        ::close(fd);
        TOpenCause cause{TOpenCause::TKind::HeldExclusively, ShownName(path), {}, 0};
        std::string text = IsPtySlave(before.st_rdev) && !look.Get().HeldHere(before.st_rdev)
                               ? AbandonedExclusiveText(path, before.st_rdev, look, &cause)
                               : ShownName(path) + " is held exclusively by another program";
        return Refuse(error, EBUSY, std::move(text), std::move(cause));
    }
    // With O_NOCTTY the open never makes it ours, but it may already be (a pty slave whose
    // number /proc did not tell).
    pid_t session = 0;
    if (::ioctl(fd, TIOCGSID, &session) == 0 && session == ::getsid(0)) {
        ::close(fd);
        return Refuse(error, ENOTTY);
    }
    ::ioctl(fd, TIOCEXCL);
    return fd;
}

int OpenDeviceExclusive(const std::string& path, int* err) {
    TOpenError error;
    const int fd = OpenDeviceExclusive(path, error, {});
    if (err)
        *err = error.err;
    return fd;
}

void CloseDeviceExclusive(int fd) {
    if (fd < 0)
        return;
    // The exclusive flag outlives the descriptor on a pseudo-terminal whose master stays open;
    // clear it so the next opener is not refused.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

bool ProbeDevice(const std::string& path, TOpenError& error, const TDeviceCheck& check) {
    const int fd = OpenDeviceExclusive(path, error, check);
    if (fd < 0)
        return false;
    const bool tty = ::isatty(fd) == 1;
    CloseDeviceExclusive(fd);
    if (!tty)
        Refuse(error, ENOTTY);
    return tty;
}

bool ProbeDevice(const std::string& path, int* err) {
    TOpenError error;
    const bool ok = ProbeDevice(path, error, {});
    if (err)
        *err = error.err;
    return ok;
}

bool IsSerialTty(const std::string& path, const std::string& sysRoot) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
           IsSerialTtyNode(path, st.st_rdev, sysRoot);
}

TOpenReason OpenErrorReasonImpl(const std::string& commName, const TOpenError& error) {
    TOpenReason why;
    if (error.err == ENOTTY) {
        why.kind = TOpenReason::TKind::NotCommDevice;
        why.err = ENOTTY;
        why.device = ShownPortName(commName);
        return why;
    }
    why = SystemReason(error.err);
    why.detail = error.detail;
    why.cause = error.cause;
    return why;
}

std::string OpenErrorText(const std::string& commName, const TOpenError& error) {
    if (error.err == ENOTTY)
        return ShownPortName(commName) + kNotCommDeviceText;
    std::string text = SystemErrorText(error.err);
    if (!error.detail.empty())
        text += "\n" + error.detail;
    return text;
}

} // namespace comm

TOpenReason OpenErrorReason(const std::string& commName, const comm::TOpenError& error) {
    return comm::OpenErrorReasonImpl(commName, error);
}

TOpenReason SystemReason(int err) {
    TOpenReason why;
    why.kind = TOpenReason::TKind::System;
    why.err = err;
    return why;
}
