// TNetPort: the owner's side (opening, closing, sending, purge, break).
#include "net/NetPort.h"

#include "comm/CommError.h"
#include "comm/CommHost.h"

#include <cerrno>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Leaves -1 behind, so a second call closes nothing and cannot hit a number the system has since
// given to another descriptor.
void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

TNetPort::TNetPort() = default;

TNetPort::~TNetPort() {
    Close();
}

// A failed open does not count as open, although its worker and event descriptors stay until
// Close.
bool TNetPort::IsOpen() const {
    const TPhase phase = FPhase.load();
    return phase == TPhase::Open || phase == TPhase::HungUp;
}

std::optional<TNetFailure> TNetPort::BeginOpen(const std::string& portName) {
    // Comes before the name is parsed, so a bad name also leaves the port closed. It joins the
    // previous worker, which is why the plain fields below can be reset without a lock.
    Close();
    const auto endpoint = ParseNetPortName(portName);
    if (!endpoint)
        return MakeNetFailure(TNetStage::Name, ENOENT, "this is not a network port name",
                              NetReason(TOpenReason::TKind::NotNetworkName, ENOENT));
    FEndpoint = *endpoint;
    FTelnet = endpoint->protocol == TNetProtocol::Rfc2217;
    FOwnerReads = ReadOnOwner;
    FReader = telnet::TReader();
    FOptions = telnet::TOptions();
    FLineSetup = rfc2217::TLineSetup(Line);
    FLineAsked = false;
    FComPortRefused = false;
    FPeerGone = false;
    FSendBinary = false;
    FSendQueue.clear();
    FSendFailed = false;
    FOutcome.reset();
    FOutcomeKnown = false;
    FStopping = false;
    FStopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    FWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FStopFd < 0 || FWakeFd < 0) {
        const int err = errno;
        ReleaseDescriptors();
        return SystemNetFailure(TNetStage::Connect, err);
    }
    FOwnerThread = std::this_thread::get_id();
    // A wait begun under an earlier open compares this count and gives up instead of taking the
    // new connection for its own.
    FOpenCount.fetch_add(1);
    // Set before the thread starts: the worker stores Open or Failed itself, and a later store
    // here could overwrite its outcome.
    FPhase = TPhase::Opening;
    const auto deadline = std::chrono::steady_clock::now() + OpenLimit;
    try {
        FWorker = std::thread([this, deadline] { Run(deadline); });
    } catch (const std::system_error& e) {
        FPhase = TPhase::Closed;
        ReleaseDescriptors();
        return SystemNetFailure(TNetStage::Connect, e.code().value());
    }
    return std::nullopt;
}

std::optional<TNetFailure> TNetPort::Open(const std::string& portName) {
    if (auto failure = BeginOpen(portName))
        return failure;
    const uint64_t openCount = FOpenCount.load();
    while (!FOutcomeKnown.load()) {
        RunWaitPass();
        // A wait pass may run code that closes the port, or closes it and opens it again. In the
        // second case the phase is Opening once more and the count alone tells the two opens
        // apart.
        if (FOpenCount.load() != openCount || FPhase.load() == TPhase::Closed)
            return ClosedWhileOpening();
        if (comm::Host().Terminated()) {
            Close();
            return MakeNetFailure(TNetStage::Cancelled, ECANCELED, "the program is ending");
        }
    }
    // Empty on success. After a failure the phase stays Failed and the ended worker is joined by
    // the next Close or BeginOpen.
    return FOutcome;
}

void TNetPort::Close() {
    if (FPhase.load() == TPhase::Closed && !FWorker.joinable())
        return;
    // Set before the descriptor is written, so that a worker woken by it already sees the flag and
    // raises no further handler.
    FStopping = true;
    if (FStopFd >= 0)
        ::eventfd_write(FStopFd, 1);
    // The join comes before the descriptors are closed, because the worker polls them until it
    // ends.
    if (FWorker.joinable())
        FWorker.join();
    ReleaseDescriptors();
    {
        std::lock_guard<std::mutex> lock(FSendLock);
        FSendQueue.clear();
    }
    FPhase = TPhase::Closed;
}

void TNetPort::ReleaseDescriptors() {
    int socket = FSocket.exchange(-1);
    CloseFd(socket);
    CloseFd(FStopFd);
    CloseFd(FWakeFd);
}

// One step of a wait. It may run code that closes or reopens the port, so callers check the phase
// and the open count again afterwards.
void TNetPort::RunWaitPass() {
    // A receive handler that writes waits on the worker, which has no message loop to run.
    if (WaitPass && std::this_thread::get_id() == FOwnerThread)
        WaitPass();
    else if (WaitPass)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    else
        comm::Host().ProcessMessages();
}

void TNetPort::Wake() {
    if (FWakeFd >= 0)
        ::eventfd_write(FWakeFd, 1);
}

void TNetPort::Write(const void* buffer, uint32_t count) {
    if (count > kSendLimit)
        throw ECommError(kSendTooLongText, EMSGSIZE);
    if (count == 0 || FPhase.load() != TPhase::Open)
        return;
    const char* bytes = static_cast<const char*>(buffer);
    std::string wire;
    if (FTelnet)
        telnet::AppendData(bytes, count, FSendBinary.load(), wire);
    else
        wire.assign(bytes, count);
    // Checked again after the Telnet encoding, which can lengthen the text: 40000 bytes of 0xFF
    // are doubled to 80000. A text over the limit would never fit the queue, and the loop below
    // would wait for room in vain.
    if (wire.size() > kSendLimit)
        throw ECommError(kSendTooLongText, EMSGSIZE);
    const uint64_t openCount = FOpenCount.load();
    for (;;) {
        {
            // Held for one attempt and released before the wait pass, so that the worker can send
            // from the queue meanwhile.
            std::lock_guard<std::mutex> lock(FSendLock);
            if (FSendFailed)
                return;
            FlushLocked();
            // The text goes in whole or not at all, so a Telnet answer from the worker cannot land
            // inside it. With 60000 bytes queued, 5536 more still fit and 5537 wait.
            if (FSendQueue.size() + wire.size() <= kSendLimit) {
                FSendQueue += wire;
                FlushLocked();
                if (!FSendQueue.empty())
                    Wake(); // the worker sends the rest as the socket takes it
                return;
            }
        }
        RunWaitPass();
        if (comm::Host().Terminated() || FOpenCount.load() != openCount ||
            FPhase.load() != TPhase::Open)
            return;
    }
}

// Unlike Write it does not wait for room, because HandleCommand calls it with FRxLock held. Where
// both locks are needed, FRxLock is taken first and FSendLock second; the reverse order could
// deadlock.
bool TNetPort::SendWire(const std::string& wire) {
    std::lock_guard<std::mutex> lock(FSendLock);
    if (FSendFailed)
        return false;
    FSendQueue += wire;
    FlushLocked();
    // Answers to a server that sends requests and reads nothing would pile up without end:
    // such a peer is gone as far as the sensor is concerned.
    if (FSendQueue.size() > kAnswerQueueLimit) {
        FSendFailed = true;
        FSendQueue.clear();
    }
    // A worker already in poll() did not ask for writability, so it must be woken to look at the
    // queue or the failure.
    if (!FSendQueue.empty() || FSendFailed)
        Wake();
    return !FSendFailed;
}

bool TNetPort::SendPending() {
    std::lock_guard<std::mutex> lock(FSendLock);
    return !FSendQueue.empty();
}

void TNetPort::FlushLocked() {
    const int fd = FSocket.load();
    while (!FSendQueue.empty() && !FSendFailed) {
        // MSG_NOSIGNAL turns a broken connection into an error instead of a SIGPIPE that could end
        // the program; MSG_DONTWAIT keeps the lock from being held while the socket is full.
        const ssize_t n =
            ::send(fd, FSendQueue.data(), FSendQueue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            FSendQueue.erase(0, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // The connection broke: the worker reports the hang-up.
        FSendFailed = true;
        FSendQueue.clear();
    }
}

void TNetPort::RxPurge() {
    if (FPhase.load() != TPhase::Open)
        return;
    if (FTelnet)
        SendWire(rfc2217::PurgeCommand(rfc2217::kPurgeReceiveBuffer));
    std::lock_guard<std::mutex> lock(FRxLock);
    // Counted under the lock: a chunk the worker read before it is not handed on.
    FPurges.fetch_add(1);
    std::string dropped;
    for (;;) {
        dropped.clear();
        // Read through ReadSome rather than thrown away raw, so Telnet commands among the dropped
        // bytes are still answered and the reader keeps its place in the stream.
        const int got = ReadSome(dropped);
        if (got > 0)
            continue;
        // The socket may report an error just once, so the flag carries it to the worker or to
        // ReadReady, which raises the hang-up.
        if (got == 0 || got == -1) {
            FPeerGone = true;
            Wake();
        }
        break;
    }
}

void TNetPort::SendBreak() {
    if (!FTelnet || FPhase.load() != TPhase::Open)
        return;
    if (!SendWire(rfc2217::ControlCommand(rfc2217::kControlBreakOn)))
        return;
    const uint64_t openCount = FOpenCount.load();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kBreakTime) {
        RunWaitPass();
        if (FOpenCount.load() != openCount || !IsOpen())
            return; // closed meanwhile: the server ends the break with the connection
        // The connection still stands here, so the wait is cut short but the break is switched off
        // below.
        if (comm::Host().Terminated())
            break;
    }
    SendWire(rfc2217::ControlCommand(rfc2217::kControlBreakOff));
}
