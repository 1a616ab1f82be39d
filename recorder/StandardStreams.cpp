#include "recorder/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool FillIfClosed(int fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
        return false;
    // The lowest free number is fd itself: the lower ones are open or filled already.
    const int null = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
    return true;
}

} // namespace

TClosedStreams FillClosedStandardStreams() {
    TClosedStreams closed;
    closed.input = FillIfClosed(STDIN_FILENO);
    closed.output = FillIfClosed(STDOUT_FILENO);
    closed.error = FillIfClosed(STDERR_FILENO);
    return closed;
}
