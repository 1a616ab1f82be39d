/*
 * Plays the program's end of a sensor line for the tests: it opens a terminal like a serial port,
 * sends frames, collects bytes or lines and waits for a hang-up. Reading never blocks beyond a
 * deadline, because the descriptor is nonblocking and poll does the waiting. ReadLine keeps what
 * follows a line in FBuffer, which ReadFor neither returns nor clears, so a test that mixes the
 * two must allow for bytes held there. TSimLine joins such a line to a running simulator.
 */
#include "tests/sim/SlaveLine.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll would take a negative timeout as waiting without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

TSlaveLine::TSlaveLine(const std::string& path) {
    FFd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FFd < 0)
        throw std::runtime_error("open " + path + ": " + std::strerror(errno));
    SetLine(B19200);
}

void TSlaveLine::SetLine(speed_t speed, tcflag_t cflags, tcflag_t iflags) {
    termios tio{};
    if (tcgetattr(FFd, &tio) != 0)
        throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    // cfmakeraw leaves the stop bits, RTS/CTS and IXOFF as they were, so they are cleared here.
    // Otherwise a line once set to two stop bits would keep them after a later call that asks for
    // none of this.
    tio.c_cflag &= ~(CSTOPB | CRTSCTS);
    tio.c_cflag |= cflags;
    tio.c_iflag &= ~(IXON | IXOFF);
    tio.c_iflag |= iflags;
    if (tcsetattr(FFd, TCSANOW, &tio) != 0)
        throw std::runtime_error(std::string("tcsetattr: ") + std::strerror(errno));
}

TSlaveLine::~TSlaveLine() {
    if (FFd >= 0)
        close(FFd);
}

void TSlaveLine::Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(FFd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            throw std::runtime_error(std::string("write: ") + std::strerror(errno));
        } else {
            // The terminal's buffer is full: wait for room, at most 100 ms, then try again from
            // the first unsent byte.
            pollfd p{FFd, POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
}

// Stops at the deadline, at a read error or once enough bytes are there. The last is a threshold,
// not a limit: one read may bring up to 4096 bytes, and all are returned.
std::string TSlaveLine::ReadFor(int timeoutMs, size_t enough, int* reads) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out;
    if (reads)
        *reads = 0;
    while (out.size() < enough) {
        pollfd p{FFd, POLLIN, 0};
        if (poll(&p, 1, MsLeft(deadline)) <= 0)
            break;
        char buf[4096];
        const ssize_t n = read(FFd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            if (reads)
                ++*reads;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
        if (MsLeft(deadline) == 0)
            break;
    }
    return out;
}

std::optional<std::string> TSlaveLine::ReadLine(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t end = FBuffer.find('\n');
        if (end != std::string::npos) {
            std::string line = FBuffer.substr(0, end + 1);
            FBuffer.erase(0, end + 1);
            return line;
        }
        const int left = MsLeft(deadline);
        if (left == 0)
            return std::nullopt;
        // Asking for one byte returns as soon as anything arrives. A partial line stays in FBuffer
        // at a timeout, and the next call completes it.
        FBuffer += ReadFor(left, 1);
    }
}

bool TSlaveLine::WaitHangup(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        pollfd p{FFd, POLLIN, 0};
        if (poll(&p, 1, MsLeft(deadline)) <= 0)
            continue;
        if (p.revents & (POLLHUP | POLLERR))
            return true;
        // Pending input is read and dropped, or poll would keep reporting it. On Linux, EIO means
        // that the master side is closed.
        char buf[256];
        if (read(FFd, buf, sizeof buf) < 0 && errno == EIO)
            return true;
    } while (MsLeft(deadline) > 0);
    return false;
}

bool IsDataLine(const std::string& line) {
    if (line.size() < 3 || line.compare(line.size() - 2, 2, "\r\n") != 0)
        return false;
    size_t pos = line[0] == '-' ? 1 : 0;
    // A lone minus is not a reading: in "-\r\n" the first digit's place is already the CR.
    if (pos == line.size() - 2)
        return false;
    for (; pos < line.size() - 2; ++pos)
        if (line[pos] < '0' || line[pos] > '9')
            return false;
    return true;
}

TSimLine::TSimLine(qysim::Options options) {
    FSim = std::make_unique<qysim::Simulator>(std::move(options));
    // The terminal has a path to open only once the simulator has started.
    FSim->Start();
    FLine = std::make_unique<TSlaveLine>(FSim->SlavePath());
}

std::string TSimLine::Ask(const std::string& frame, int timeoutMs) {
    FLine->Send(frame);
    // One deadline covers all the lines, so a stream of data lines cannot prolong the wait; an
    // empty string means that no reply came.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (auto line = FLine->ReadLine(MsLeft(deadline)))
        if (!IsDataLine(*line))
            return *line;
    return "";
}

std::string CaseName(const std::string& text, size_t index) {
    std::string name;
    static const char* const hex = "0123456789ABCDEF";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            name += c;
        else if (c == '-')
            name += 'm';
        else if (c == '\r')
            name += "CR";
        else if (c == '\n')
            name += "LF";
        else if (c == ' ')
            name += "SP";
        else if (u < 0x20 || u >= 0x7f)
            name += std::string("x") + hex[u >> 4] + hex[u & 15];
    }
    // The index keeps names unique where two cases differ only in other bytes.
    return name + "_" + std::to_string(index);
}

qysim::Options QuietOptions() {
    qysim::Options options;
    options.initial.dataOutput = 0;
    return options;
}
