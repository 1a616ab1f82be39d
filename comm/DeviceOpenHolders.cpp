#include "comm/DeviceOpenHolders.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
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

std::string FirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    if (line.size() > 64)
        line.resize(64);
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
    const std::string self = std::to_string(long(::getpid()));
    while (const dirent* entry = ::readdir(proc)) {
        if (!IsPid(entry->d_name))
            continue;
        const bool isSelf = self == entry->d_name;
        const std::string pidDir = procRoot + "/" + entry->d_name;
        DIR* fds = ::opendir((pidDir + "/fd").c_str());
        if (!fds)
            continue; // gone, or another user's process
        std::set<dev_t> devices;
        std::set<long> masters;
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            struct stat st;
            if (::stat((pidDir + "/fd/" + fd->d_name).c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
                continue;
            if (::major(st.st_rdev) == kPtmxMajor && ::minor(st.st_rdev) == kPtmxMinor)
                masters.insert(MasterIndex(pidDir + "/fdinfo/" + fd->d_name));
            else
                devices.insert(st.st_rdev);
        }
        ::closedir(fds);
        if (isSelf) {
            holders.FHere.assign(devices.begin(), devices.end());
            continue;
        }
        TDeviceHolder holder{std::strtol(entry->d_name, nullptr, 10), {}};
        if (!masters.empty())
            holder.name = FirstLine(pidDir + "/comm");
        for (long index : masters)
            if (index >= 0)
                holders.FMasters.emplace_back(index, holder);
        for (dev_t device : devices) {
            if (IsPtySlave(device) && masters.count(SlaveIndex(device)))
                continue;
            if (holder.name.empty())
                holder.name = FirstLine(pidDir + "/comm");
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
