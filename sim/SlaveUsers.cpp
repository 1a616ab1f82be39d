#include "sim/SlaveUsers.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qysim {

namespace {

bool IsNumber(const char* s) {
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// Whether one of the descriptors in fdDir is the device, ownFd left out (-1: none).
bool HoldsDevice(const std::string& fdDir, dev_t device, int ownFd) {
    DIR* fds = opendir(fdDir.c_str());
    if (!fds)
        return false; // gone, or another user's process
    bool holds = false;
    while (const dirent* entry = readdir(fds)) {
        if (!IsNumber(entry->d_name) || std::atoi(entry->d_name) == ownFd)
            continue;
        struct stat st;
        if (stat((fdDir + "/" + entry->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
            st.st_rdev == device) {
            holds = true;
            break;
        }
    }
    closedir(fds);
    return holds;
}

} // namespace

SlaveUsers::SlaveUsers(const std::string& slavePath)
    : FInotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (FInotify.Valid() &&
        inotify_add_watch(FInotify.Get(), slavePath.c_str(), IN_OPEN | IN_CLOSE) < 0)
        FInotify.Reset();
}

SlaveUsers::Seen SlaveUsers::Take() {
    Seen seen;
    if (!FInotify.Valid())
        return seen;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = read(FInotify.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return seen;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
            seen.opened |= (event->mask & IN_OPEN) != 0;
            seen.closed |= (event->mask & (IN_CLOSE | IN_Q_OVERFLOW)) != 0;
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
}

bool OthersHoldSlave(int ownFd, const std::string& procRoot) {
    struct stat own;
    if (fstat(ownFd, &own) != 0)
        return true; // cannot tell: leave the flag alone
    const std::string self = std::to_string(long(getpid()));
    DIR* proc = opendir(procRoot.c_str());
    if (!proc)
        return true;
    bool others = false;
    while (const dirent* entry = readdir(proc)) {
        if (!IsNumber(entry->d_name))
            continue;
        const bool isSelf = self == entry->d_name;
        if (HoldsDevice(procRoot + "/" + entry->d_name + "/fd", own.st_rdev, isSelf ? ownFd : -1)) {
            others = true;
            break;
        }
    }
    closedir(proc);
    return others;
}

bool ReleaseAbandonedExclusive(int slaveFd, SlaveUsers& users) {
    // Only a close can take away the last holder.
    if (!users.Take().closed)
        return false;
    int exclusive = 0;
    if (ioctl(slaveFd, TIOCGEXCL, &exclusive) != 0 || !exclusive || OthersHoldSlave(slaveFd))
        return false;
    ioctl(slaveFd, TIOCNXCL);
    // A program that opened the port just now may have set the flag before it was cleared
    // here: its open is told before its open() returns, so it is seen now, and its flag is put
    // back (its close will bring this here again).
    if (users.Take().opened) {
        ioctl(slaveFd, TIOCEXCL);
        return false;
    }
    return true;
}

} // namespace qysim
