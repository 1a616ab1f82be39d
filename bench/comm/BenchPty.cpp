/*
 * Sets up raw pseudo-terminals and supplies the write loop, clocks and median used for timing. A
 * Pty owns the master descriptor but keeps the slave only as a path, which callers open by name,
 * so it must outlive their use of the terminal. WriteAll polls whenever the terminal is full, so
 * some other thread has to read the far end during large transfers.
 */
#include "BenchPty.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace commbench {

Pty::Pty() {
    Master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (Master < 0 || ::grantpt(Master) != 0 || ::unlockpt(Master) != 0)
        throw std::runtime_error("cannot create a pseudo-terminal");
    char name[128];
    if (::ptsname_r(Master, name, sizeof name) != 0)
        throw std::runtime_error("no slave name");
    SlavePath = name;
    termios t{};
    ::tcgetattr(Master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(Master, TCSANOW, &t);
}

Pty::~Pty() {
    if (Master >= 0)
        ::close(Master);
}

void WriteAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w > 0) {
            data += w;
            n -= size_t(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            throw std::runtime_error("write failed");
        } else {
            // EAGAIN, EINTR or a zero-byte write leads here. The 100 ms limit makes the loop retry
            // even if poll reports nothing.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

double CpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // An even count gives the upper middle value: four samples return v[2], the third smallest.
    return v[v.size() / 2];
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

int OpenRawSlave(const Pty& pty) {
    const int fd = ::open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

} // namespace commbench
