#include "comm/DeviceOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace comm {

int OpenDeviceExclusive(const std::string& path, int* err) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (err)
            *err = errno;
        return -1;
    }
    // flock holds off every other opener, root included; TIOCEXCL alone does not stop root.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = (errno == EWOULDBLOCK) ? EBUSY : errno;
        ::close(fd);
        if (err)
            *err = e;
        return -1;
    }
    // Not a tty (a regular file): the caller finds out and refuses it, so failure is fine here.
    ::ioctl(fd, TIOCEXCL);
    if (err)
        *err = 0;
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

bool ProbeDevice(const std::string& path, int* err) {
    int e = 0;
    const int fd = OpenDeviceExclusive(path, &e);
    if (fd < 0) {
        if (err)
            *err = e;
        return false;
    }
    const bool tty = ::isatty(fd) == 1;
    CloseDeviceExclusive(fd);
    if (err)
        *err = tty ? 0 : ENOTTY;
    return tty;
}

} // namespace comm
