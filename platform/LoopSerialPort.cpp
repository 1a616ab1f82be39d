#include "platform/LoopSerialPort.h"

#include "comm/CommError.h"
#include "comm/CommLine.h"

#include <QSocketNotifier>
#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
// How long a write waits for room in the driver's queue before it gives the bytes up.
constexpr int kWriteWaitMs = 1000;
} // namespace

TLoopSerialPort::TLoopSerialPort(comm::TDeviceCheck check) : FCheck(std::move(check)) {}

TLoopSerialPort::~TLoopSerialPort() {
    Close();
}

std::optional<TTransportFailure> TLoopSerialPort::Open(const std::string& address) {
    if (IsOpen())
        return std::nullopt;
    comm::TOpenError error;
    const int fd = comm::OpenDeviceExclusive(address, error, FCheck);
    if (fd < 0)
        return TTransportFailure{error.err, comm::OpenErrorText(address, error),
                                 OpenErrorReason(address, error)};
    auto refuse = [fd](int err, std::string reason, TOpenReason why) {
        comm::CloseDeviceExclusive(fd);
        return TTransportFailure{err, std::move(reason), std::move(why)};
    };
    if (::isatty(fd) != 1) {
        TOpenReason why = OpenErrorReason(address, {ENOTTY, {}, {}});
        why.device = address;
        return refuse(ENOTTY, address + kNotCommDeviceText, why);
    }
    // Start from empty queues, as a freshly opened port would.
    if (::tcflush(fd, TCIOFLUSH) != 0) {
        const int e = errno;
        return refuse(e, SystemErrorText(e), SystemReason(e));
    }
    if (const int e = comm::ApplyLineSettings(fd, {FBaudRate, cbs8, FParity, FStopBits, {}}))
        return refuse(e, SystemErrorText(e), SystemReason(e));
    FFd = fd;
    FHungUp = false;
    FNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { ReadReady(); });
    return std::nullopt;
}

void TLoopSerialPort::Close() {
    if (!IsOpen())
        return;
    // The notifier stops watching before its descriptor goes; the object itself goes at the next
    // open or with this one, never inside its own signal (a handler may close the port).
    FNotifier->setEnabled(false);
    ::tcflush(FFd, TCIOFLUSH);
    comm::CloseDeviceExclusive(FFd);
    FFd = -1;
}

void TLoopSerialPort::SetLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) {
    FBaudRate = baudRate;
    FStopBits = stopBits;
    FParity = parity;
    if (IsOpen())
        comm::ApplyLineSettings(FFd, {FBaudRate, cbs8, FParity, FStopBits, {}});
}

void TLoopSerialPort::Write(const void* bytes, uint32_t count) {
    const char* data = static_cast<const char*>(bytes);
    uint32_t sent = 0;
    while (IsOpen() && !FHungUp && sent < count) {
        const ssize_t n = ::write(FFd, data + sent, count - sent);
        if (n > 0) {
            sent += uint32_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return; // the line hung up: the read side tells
        pollfd out{FFd, POLLOUT, 0};
        if (::poll(&out, 1, kWriteWaitMs) <= 0 || (out.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return;
    }
}

void TLoopSerialPort::RxPurge() {
    // A line that hung up has nothing left to drop.
    if (!IsOpen() || FHungUp)
        return;
    if (::tcflush(FFd, TCIFLUSH) != 0)
        throw ECommError(SystemErrorText(errno), errno);
}

void TLoopSerialPort::ReadReady() {
    for (;;) {
        const ssize_t n = ::read(FFd, FBuffer, sizeof FBuffer - 1);
        if (n > 0) {
            FBuffer[n] = '\0';
            if (FReceived)
                FReceived(FBuffer, uint32_t(n));
            return;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // End of file, EIO, ENXIO: the line hung up.
        HungUp();
        return;
    }
}

void TLoopSerialPort::HungUp() {
    // A hung-up line stays readable for good: stop watching it, or the loop would spin.
    FNotifier->setEnabled(false);
    FHungUp = true;
    if (FHangUp)
        FHangUp();
}
