#include "platform/InstanceSlots.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(err));
}

// Makes dir with mode 0700 unless it exists, and checks that it is a folder of this user and not
// a link to one.
std::string OwnFolder(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        Fail("Cannot create the instance folder", dir, errno);
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0)
        Fail("Cannot use the instance folder", dir, errno);
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw std::runtime_error("Cannot use the instance folder " + dir +
                                 ": it is not a folder of this user");
    return dir;
}

// Makes each missing folder on the way to dir (not dir itself) below the existing folder
// base, 0700 as new state folders are.
void MakeParents(const std::string& base, const std::string& dir) {
    for (std::size_t slash = dir.find('/', base.size() + 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            Fail("Cannot create the instance folder", part, errno);
    }
}

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    std::vector<char> buf(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir == '/')
        return found->pw_dir;
    throw std::runtime_error("Cannot use the instance folder: this user has no home folder");
}

} // namespace

InstanceSlots::InstanceSlots(std::string dir) : FDir(std::move(dir)) {}

InstanceSlots::~InstanceSlots() {
    Release();
}

int InstanceSlots::Claim() {
    if (FSlot != 0)
        return FSlot;
    for (int n = 1; n <= SlotCount; ++n) {
        const std::string path = FDir + "/QYX" + std::to_string(n);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            Fail("Cannot open the instance lock", path, errno);
        int rc;
        do
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc == 0) {
            FFd = fd;
            FSlot = n;
            return n;
        }
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK)
            Fail("Cannot lock the instance lock", path, err);
    }
    return 0;
}

void InstanceSlots::Release() {
    if (FFd >= 0) {
        // Closing the only descriptor drops the lock; the file stays for the next copy.
        ::close(FFd);
        FFd = -1;
    }
    FSlot = 0;
}

std::string InstanceSlots::DefaultLockDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && *runtime && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        return runtime;
    try {
        return StateDir();
    } catch (const std::runtime_error&) {
        // A home that is missing or read-only (a service account): the temp folder still works.
        return PrivateDir("/tmp");
    }
}

std::string InstanceSlots::StateDir() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative $XDG_STATE_HOME is to be ignored: it would depend on the current folder.
    if (state && *state == '/') {
        const std::string dir = std::string(state) + "/qyx-control";
        MakeParents("", dir);
        return OwnFolder(dir);
    }
    // The home itself is never made: one that is not there is no place for state.
    const std::string home = HomeDir();
    struct stat st;
    if (::stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error("Cannot use the instance folder: the home folder " + home +
                                 " is not there");
    const std::string dir = home + "/.local/state/qyx-control";
    MakeParents(home, dir);
    return OwnFolder(dir);
}

std::string InstanceSlots::PrivateDir(const std::string& parent) {
    // In a shared temp folder someone else may have made the name first.
    return OwnFolder(parent + "/qyx-" + std::to_string(::geteuid()));
}
