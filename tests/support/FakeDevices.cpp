#include "tests/support/FakeDevices.h"

#include "comm/DeviceOpen.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

TFakeDevices::TFakeDevices() = default;

TFakeDevices::~TFakeDevices() {
    // Held ports are released as the program releases them: a plain close() would leave the
    // exclusive flag on a terminal whose master is still open.
    for (int fd : FHeld)
        comm::CloseDeviceExclusive(fd);
    for (int fd : FFds)
        ::close(fd);
}

std::string TFakeDevices::AddPty(const std::string& name) {
    int master = -1, slave = -1;
    char path[256] = {};
    if (openpty(&master, &slave, path, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    // The master stays open for the terminal to live; the slave is free for the program.
    ::close(slave);
    // Stored before the link is made, so that when symlink fails the destructor still closes the
    // master.
    FFds.push_back(master);
    AddLink(name, path);
    return path;
}

void TFakeDevices::AddLink(const std::string& name, const std::string& target) {
    if (::symlink(target.c_str(), Path(name).c_str()) != 0)
        throw std::runtime_error("symlink " + name + ": " + std::strerror(errno));
}

void TFakeDevices::Hold(const std::string& name) {
    int err = 0;
    const int fd = comm::OpenDeviceExclusive(Path(name), &err);
    if (fd < 0)
        throw std::runtime_error("cannot hold " + name + ": " + std::strerror(err));
    FHeld.push_back(fd);
}

TPlainHolder::TPlainHolder(const std::string& path, const std::string& name, bool exclusive) {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    // Taken before the fork, so the child finds its strings ready: allocating there could wait
    // forever on a lock another thread held at the fork.
    const char* const file = path.c_str();
    const char* const comm = name.c_str();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // Only plain system calls from here: the parent has threads. None of the parent's
        // descriptors stay (a pty master would make it look like that terminal's other end).
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != ready[1] && fd != release[0])
                ::close(fd);
        ::prctl(PR_SET_NAME, comm, 0, 0, 0);
        const int fd = ::open(file, O_RDWR | O_NOCTTY | O_NONBLOCK);
        char ok = fd >= 0 && (!exclusive || ::ioctl(fd, TIOCEXCL) == 0) ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        // Nothing is ever written to this pipe. The read returns 0 once the last write end closes,
        // which is why the child had to drop its own copy of release[1].
        char byte;
        while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    FPid = pid;
    FRelease = release[1];
    char ok = 0;
    // A child that dies before it reports closes the pipe, so the read gives 0 and counts as a
    // failure.
    const bool told = ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    // A throwing constructor gets no destructor call, so the child is ended and reaped here.
    if (!told || !ok) {
        Release();
        throw std::runtime_error("the holding process could not open " + path);
    }
}

TPlainHolder::~TPlainHolder() {
    Release();
}

void TPlainHolder::Release() {
    // Closed before the wait: the child lives until this end closes, and waitpid would otherwise
    // never return.
    if (FRelease >= 0)
        ::close(FRelease);
    FRelease = -1;
    if (FPid > 0)
        ::waitpid(pid_t(FPid), nullptr, 0);
    FPid = -1;
}

namespace {
// Version 3 splits the capabilities over two 32-bit words, so data must point to two elements. Pid
// 0 means the calling thread.
int CapGet(__user_cap_data_struct* data) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return int(syscall(SYS_capget, &header, data));
}
int CapSet(__user_cap_data_struct* data) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return int(syscall(SYS_capset, &header, data));
}
} // namespace

TFilePermissionsApply::TFilePermissionsApply() {
    __user_cap_data_struct data[2] = {};
    if (CapGet(data) != 0)
        return;
    FSaved[0] = data[0].effective;
    FSaved[1] = data[1].effective;
    const unsigned passOver = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if ((data[0].effective & passOver) == 0) {
        FOk = true; // nothing to set aside
        return;
    }
    // Only the effective set shrinks. The permitted set keeps both rights, which is what lets the
    // destructor raise them again, on this same thread.
    data[0].effective &= ~passOver;
    FOk = CapSet(data) == 0;
    FChanged = FOk;
}

TFilePermissionsApply::~TFilePermissionsApply() {
    if (!FChanged)
        return;
    __user_cap_data_struct data[2] = {};
    if (CapGet(data) != 0)
        return;
    data[0].effective = FSaved[0];
    data[1].effective = FSaved[1];
    CapSet(data);
}
