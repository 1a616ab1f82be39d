#include "platform/SignalPipe.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {
constexpr int Signals[3] = {SIGTERM, SIGHUP, SIGINT};
std::atomic<int> WriteEnd{-1};

void OnSignal(int signalNumber) {
    // Only async-signal-safe work here: one byte into the pipe. A full pipe already holds
    // enough to wake the reader, so a failed write loses nothing that matters.
    const int savedErrno = errno;
    const int fd = WriteEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

TSignalPipe::TSignalPipe(QObject* parent) : QObject(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("Cannot watch for termination signals: ") +
                                 std::strerror(errno));
    FRead = fds[0];
    FWrite = fds[1];
    WriteEnd.store(FWrite);
    FNotifier = new QSocketNotifier(FRead, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TSignalPipe::ReadPending);
    for (int i = 0; i < 3; ++i) {
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // Restart interrupted system calls: the serial workers and Qt do not expect EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(Signals[i], &action, &FOld[i]);
    }
}

TSignalPipe::~TSignalPipe() {
    for (int i = 0; i < 3; ++i)
        ::sigaction(Signals[i], &FOld[i], nullptr);
    WriteEnd.store(-1);
    ::close(FWrite);
    ::close(FRead);
}

bool TSignalPipe::Pending() const {
    pollfd p{FRead, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

void TSignalPipe::ReadPending() {
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(FRead, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit Received(bytes[i]);
    }
}
