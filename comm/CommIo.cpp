// TComm: data transfer, break, modem lines, queues and the receive worker's dispatch.
#include "comm/Comm.h"

#include "comm/CommHost.h"
#include "comm/CommThreads.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// The failure of the platform call just made, with its errno.
ECommError CommErrorFromErrno() {
    const int err = errno;
    return ECommError(SystemErrorText(err), err);
}
} // namespace

uint32_t TComm::Read(void* Buffer, uint32_t Count) {
    if (FHandle < 0)
        return 0;
    // For the receive worker's Read, a purge since it counted the waiting bytes counts too.
    const uint64_t noted = FReadMark.exchange(kNoReadMark, std::memory_order_acq_rel);
    const uint64_t purges = noted != kNoReadMark ? noted : RxPurges();
    char* dest = static_cast<char*>(Buffer);
    uint32_t total = 0;
    while (Count > 0 && !Closing() && !comm::Host().Terminated()) {
        const ssize_t n = ::read(FHandle, dest + total, Count);
        if (n > 0) {
            total += uint32_t(n);
            Count -= uint32_t(n);
            FTakenBytes.fetch_add(uint64_t(n), std::memory_order_acq_rel);
            continue;
        }
        if (n == 0)
            throw ECommError(SystemErrorText(EIO), EIO); // end of file: the line hung up
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw CommErrorFromErrno();
        // The bytes counted for this read were purged: waiting would hold back what has
        // arrived until unrelated fresh bytes made up the count.
        if (RxPurges() != purges)
            break;
        // Wait for bytes, a purge or Close; the bound lets a termination of the host be noticed.
        pollfd fds[3] = {{FHandle, POLLIN, 0}, {FStopFd, POLLIN, 0}, {FRxWakeFd, POLLIN, 0}};
        if (::poll(fds, 3, 1000) < 0 && errno != EINTR)
            throw CommErrorFromErrno();
        if (fds[2].revents & POLLIN) {
            eventfd_t value;
            ::eventfd_read(FRxWakeFd, &value);
        }
    }
    return total;
}

int TComm::Getch() {
    unsigned char c = 0;
    return Read(&c, 1) == 1 ? c : -1;
}

void TComm::Write(const void* Buffer, uint32_t Count) {
    if (Count > QueueOut)
        throw ECommError(kSendTooLongText, EMSGSIZE);
    if (FHandle < 0 || Count == 0)
        return;
    // The buffers keep the size QueueOut had at Open.
    if (Count > SendThread->Capacity())
        throw ECommError(kSendTooLongText, EMSGSIZE);
    const uint64_t openCount = FOpenCount;
    while (!SendThread->Queue(Buffer, Count)) {
        comm::Host().ProcessMessages();
        // A handler run by the message loop may have closed (or reopened) the port. A receive
        // handler writing on the worker sees Close begin instead, which waits for it.
        if (comm::Host().Terminated() || FHandle < 0 || FOpenCount != openCount || Closing())
            return;
    }
}

void TComm::Puts(const std::string& Text) {
    Write(Text.data(), uint32_t(Text.size()));
}

void TComm::Putch(char Ch) {
    Write(&Ch, 1);
}

void TComm::SendBreak() {
    if (FHandle < 0)
        return;
    if (::ioctl(FHandle, TIOCSBRK) != 0)
        throw CommErrorFromErrno();
    const uint64_t openCount = FOpenCount;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500)) {
        comm::Host().ProcessMessages();
        if (FHandle < 0 || FOpenCount != openCount)
            return; // closed meanwhile: closing the port ended the break
        if (Closing()) {
            ::ioctl(FHandle, TIOCCBRK); // the port goes away in a moment; leave the line idle
            return;
        }
    }
    if (::ioctl(FHandle, TIOCCBRK) != 0)
        throw CommErrorFromErrno();
}

// ---- modem lines ----

void TComm::SetDtr(bool On) {
    if (FHandle < 0 || FlowControls().Contains(cfDtrDsr))
        return;
    int line = TIOCM_DTR;
    ::ioctl(FHandle, On ? TIOCMBIS : TIOCMBIC, &line);
}

void TComm::SetRts(bool On) {
    if (FHandle < 0 || FlowControls().Contains(cfRtsCts))
        return;
    int line = TIOCM_RTS;
    ::ioctl(FHandle, On ? TIOCMBIS : TIOCMBIC, &line);
}

bool TComm::ModemStatus(int* lines) const {
    return FHandle >= 0 && ::ioctl(FHandle, TIOCMGET, lines) == 0;
}

bool TComm::isDsr() const {
    int lines = 0;
    return ModemStatus(&lines) && (lines & TIOCM_DSR);
}

bool TComm::isCts() const {
    int lines = 0;
    return ModemStatus(&lines) && (lines & TIOCM_CTS);
}

bool TComm::isRing() const {
    int lines = 0;
    return ModemStatus(&lines) && (lines & TIOCM_RNG);
}

bool TComm::isRlsd() const {
    int lines = 0;
    return ModemStatus(&lines) && (lines & TIOCM_CAR);
}

// ---- queues ----

int TComm::QueuedInput() const {
    int n = 0;
    if (FHandle < 0 || ::ioctl(FHandle, FIONREAD, &n) != 0)
        return -1;
    return n;
}

uint32_t TComm::Rxlen() const {
    const int n = QueuedInput();
    return n > 0 ? uint32_t(n) : 0;
}

void TComm::RxPurge() {
    if (FHandle < 0)
        return;
    if (::tcflush(FHandle, TCIFLUSH) != 0)
        throw CommErrorFromErrno();
    // After the flush: a Read that then finds the queue empty knows it was purged.
    FRxPurges.fetch_add(1, std::memory_order_acq_rel);
    ::eventfd_write(FRxWakeFd, 1);
}

void TComm::TxPurge() {
    if (FHandle < 0)
        return;
    // Abort first: room freed by the flush must not let the worker go on with the block.
    SendThread->AbortBlock();
    if (::tcflush(FHandle, TCOFLUSH) != 0)
        throw CommErrorFromErrno();
}

// ---- dispatch, on the receive worker ----

void TComm::DoCommReceive() {
    if (FHandle < 0 || Closing() || !OnCommReceive)
        return;
    const uint64_t purges = RxPurges();
    const int waiting = QueuedInput();
    if (waiting <= 0)
        return;
    const uint32_t n = uint32_t(waiting);
    std::unique_ptr<char[]> buffer(new char[n + 1]);
    FReadMark.store(purges, std::memory_order_release);
    const uint32_t got = Read(buffer.get(), n);
    FReadMark.store(kNoReadMark, std::memory_order_release); // an override may not have taken it
    // A purge took every counted byte: there is no chunk to hand over.
    if (got == 0 && !Closing() && !comm::Host().Terminated())
        return;
    buffer[got] = '\0';
    OnCommReceive(this, buffer.get(), got);
}

void TComm::DoCommTransmit() {
    if (FHandle >= 0 && OnCommTransmit)
        OnCommTransmit(this);
}

void TComm::DoCommEvent(uint32_t EventMask) {
    if (FHandle >= 0 && OnCommEvent)
        OnCommEvent(this, EventMask & FActiveEventMask);
}

void TComm::DoCommHangUp() {
    // A Close in progress is no hang-up: the owner is taking the port down itself.
    if (FHandle >= 0 && !Closing() && OnCommHangUp)
        OnCommHangUp(this);
}
