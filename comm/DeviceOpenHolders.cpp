#include "comm/DeviceOpenHolders.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace comm {

namespace {

// The pty master multiplexer: /dev/ptmx and /dev/pts/ptmx share this number.
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

bool IsPid(const char* s) {
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// The first line of a small file under dir, at most 64 bytes of it.
std::string FirstLine(int dir, const std::string& file) {
    const int fd = ::openat(dir, file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    char buffer[64];
    ssize_t n;
    do
        n = ::read(fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return {};
    std::string line(buffer, std::size_t(n));
    const std::size_t end = line.find('\n');
    if (end != std::string::npos)
        line.resize(end);
    return line;
}

// The pty index a master descriptor stands for, from its "tty-index:" line; -1 if unknown.
long MasterIndex(const std::string& fdinfo) {
    std::ifstream in(fdinfo);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 10, "tty-index:") == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10);
    return -1;
}

// Each name in the open folder dir but "." and "..", read straight from the kernel: a
// directory stream would look at the descriptor twice more for every process.
template <typename F> void ForEachName(int dir, F&& each) {
    alignas(dirent64) char buffer[4096];
    for (;;) {
        const ssize_t n = ::getdents64(dir, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            if (entry->d_name[0] != '.')
                each(entry->d_name);
        }
    }
}

long SlaveIndex(dev_t device) {
    return long(::major(device) - kPtySlaveMajorFirst) * 256 * 4096 + long(::minor(device));
}

} // namespace

bool IsPtySlave(dev_t device) {
    return ::major(device) >= kPtySlaveMajorFirst && ::major(device) <= kPtySlaveMajorLast;
}

TDeviceHolders TDeviceHolders::Scan(const std::string& procRoot) {
    TDeviceHolders holders;
    DIR* proc = ::opendir(procRoot.c_str());
    if (!proc)
        return holders;
    // Every look goes from an open folder, not from the root: a scan looks at every descriptor
    // of every process, and each path walked again from the top costs a lookup of each part.
    const int procFd = ::dirfd(proc);
    const std::string self = std::to_string(long(::getpid()));
    while (const dirent* entry = ::readdir(proc)) {
        if (!IsPid(entry->d_name))
            continue;
        const bool isSelf = self == entry->d_name;
        const std::string pid = entry->d_name;
        const int fds = ::openat(procFd, (pid + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fds < 0)
            continue; // gone, or another user's process
        std::set<dev_t> devices;
        std::set<long> masters;
        ForEachName(fds, [&](const char* name) {
            struct stat st;
            if (::fstatat(fds, name, &st, 0) != 0 || !S_ISCHR(st.st_mode))
                return;
            if (::major(st.st_rdev) == kPtmxMajor && ::minor(st.st_rdev) == kPtmxMinor)
                masters.insert(MasterIndex(procRoot + "/" + pid + "/fdinfo/" + name));
            else
                devices.insert(st.st_rdev);
        });
        ::close(fds);
        if (isSelf) {
            holders.FHere.assign(devices.begin(), devices.end());
            continue;
        }
        TDeviceHolder holder{std::strtol(entry->d_name, nullptr, 10), {}};
        if (!masters.empty())
            holder.name = FirstLine(procFd, pid + "/comm");
        for (long index : masters)
            if (index >= 0)
                holders.FMasters.emplace_back(index, holder);
        for (dev_t device : devices) {
            if (IsPtySlave(device) && masters.count(SlaveIndex(device)))
                continue;
            if (holder.name.empty())
                holder.name = FirstLine(procFd, pid + "/comm");
            holders.FHeld.emplace_back(device, holder);
        }
    }
    ::closedir(proc);
    return holders;
}

std::optional<TDeviceHolder> TDeviceHolders::Find(dev_t device) const {
    for (const auto& [held, holder] : FHeld)
        if (held == device)
            return holder;
    return std::nullopt;
}

bool TDeviceHolders::HeldHere(dev_t device) const {
    for (dev_t held : FHere)
        if (held == device)
            return true;
    return false;
}

std::optional<TDeviceHolder> TDeviceHolders::FindMaster(dev_t slave) const {
    if (!IsPtySlave(slave))
        return std::nullopt;
    for (const auto& [index, holder] : FMasters)
        if (index == SlaveIndex(slave))
            return holder;
    return std::nullopt;
}

} // namespace comm
