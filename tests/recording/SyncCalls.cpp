/*
 * Stands between the program and its flushes: a wrapper makes the real call, then Note stores what
 * it was made on and its result in a list behind a mutex. A test empties the list with
 * TakeSyncCalls before the step it looks at, takes it again afterwards and filters by path.
 */
#include "tests/recording/SyncCalls.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int __real_fdatasync(int fd);
extern "C" int __real_fsync(int fd);

namespace {

std::mutex Lock;
std::vector<TSyncCall> Calls;

// error is errno as the flush left it. The lookups here may change errno, so it is put back last
// and the caller sees the flush's own outcome.
int Note(const char* call, int fd, int result, int error) {
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no NUL, so n gives the length; if it fails the path stays empty.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    struct stat st {};
    const long long size = ::fstat(fd, &st) == 0 ? (long long)st.st_size : -1;
    {
        std::lock_guard<std::mutex> hold(Lock);
        Calls.push_back(
            {call, n > 0 ? std::string(target, std::size_t(n)) : std::string(), size, result});
    }
    errno = error;
    return result;
}

} // namespace

extern "C" int __wrap_fdatasync(int fd) {
    const int result = __real_fdatasync(fd);
    return Note("fdatasync", fd, result, errno);
}

extern "C" int __wrap_fsync(int fd) {
    const int result = __real_fsync(fd);
    return Note("fsync", fd, result, errno);
}

std::vector<TSyncCall> TakeSyncCalls() {
    std::lock_guard<std::mutex> hold(Lock);
    std::vector<TSyncCall> taken;
    taken.swap(Calls);
    return taken;
}

// Compares the text exactly, and /proc names the resolved file, so path must be canonical: one
// through a symbolic link finds nothing.
std::vector<TSyncCall> SyncCallsOn(const std::vector<TSyncCall>& calls, const std::string& path) {
    std::vector<TSyncCall> on;
    for (const TSyncCall& c : calls)
        if (c.path == path)
            on.push_back(c);
    return on;
}
