// TNetPort: the worker (connecting, setting the line, receiving).
#include "net/NetPort.h"

#include "comm/CommError.h"
#include "comm/CommHost.h"
#include "net/NetConnect.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const kServerClosedText = "the server closed the connection";
const char* const kComPortRefusedText =
    "the server refused COM-PORT-OPTION: it does not let the program set the line";

// One read sets the event counter back to zero, however many wakes were added; left unread, it
// would make the next poll() return at once.
void Drain(int fd) {
    eventfd_t value;
    ::eventfd_read(fd, &value);
}

} // namespace

// An exception leaving the thread's function would end the whole program, so it is caught here and
// the worker carries on.
template <typename F> void TNetPort::RunHandler(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        comm::Host().HandleException(e.what());
    } catch (...) {
        comm::Host().HandleException("Unknown exception in the network port worker");
    }
}

void TNetPort::Run(std::chrono::steady_clock::time_point deadline) {
    auto connected = net::ConnectTcp(FEndpoint.host, FEndpoint.port, deadline, OpenLimit, FStopFd);
    if (auto* failure = std::get_if<TNetFailure>(&connected)) {
        Finish(*failure);
        return;
    }
    // Stored before the line is set up, because SetUpLine sends and reads through this field. Both
    // steps share one deadline, so time spent connecting is no longer there for the line.
    FSocket = std::get<int>(connected);
    std::optional<TNetFailure> failure;
    if (FTelnet)
        failure = SetUpLine(deadline);
    Finish(failure);
    // When the owner reads, the thread ends here but stays joinable until Close.
    if (!failure && !FOwnerReads)
        ReceiveLoop();
}

void TNetPort::Finish(const std::optional<TNetFailure>& failure) {
    if (failure) {
        // Nothing more goes over this connection: let the server go at once.
        int fd = FSocket.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }
    // The order matters: FOutcome is a plain field that Open reads once the atomic FOutcomeKnown
    // is true, so it must be complete by then. The phase is set before OnOpened, so the handler
    // can already write. Open may return while OnOpened is still running.
    FOutcome = failure;
    FPhase = failure ? TPhase::Failed : TPhase::Open;
    FOutcomeKnown = true;
    if (!FStopping.load() && OnOpened)
        RunHandler([&] { OnOpened(this, failure); });
}

void TNetPort::ReadReady() {
    if (FPhase.load() != TPhase::Open)
        return;
    std::string data;
    uint64_t purges;
    const int got = ReadLocked(data, &purges);
    const bool sendFailed = FlushAndSendFailed(false);
    // On the owner's thread the handlers run as any of its code does: what they raise goes
    // up to its loop.
    if (got == 0 || got == -1 || sendFailed || FPeerGone.load()) {
        // Changed before the handler runs, so a further ReadReady returns at its first test and
        // the hang-up is raised once.
        FPhase = TPhase::HungUp;
        if (OnHangUp)
            OnHangUp(this);
        return;
    }
    // The data can be empty although bytes were read, when the chunk held nothing but Telnet
    // commands.
    if (!data.empty() && OnReceive && purges == FPurges.load())
        OnReceive(this, &data[0], uint32_t(data.size()));
}

void TNetPort::WriteReady() {
    std::lock_guard<std::mutex> lock(FSendLock);
    if (FPhase.load() == TPhase::Open)
        FlushLocked();
}

void TNetPort::ReportHangUp() {
    FPhase = TPhase::HungUp;
    if (!FStopping.load() && OnHangUp)
        RunHandler([&] { OnHangUp(this); });
}

// Sends the option requests, then repeats: judge the state, wait, read. The answers take effect
// inside ReadSome, through HandleCommand, which sends the line settings once the server accepts
// COM-PORT-OPTION.
std::optional<TNetFailure> TNetPort::SetUpLine(std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard<std::mutex> lock(FRxLock);
        // Binary both ways, so CR goes unpadded; the server may suppress go-ahead, which means
        // nothing on a connection that never turns around.
        FOptions.AcceptLocal(telnet::kOptSuppressGoAhead);
        FOptions.AcceptRemote(telnet::kOptSuppressGoAhead);
        SendWire(FOptions.RequestLocal(telnet::kOptComPort) +
                 FOptions.RequestLocal(telnet::kOptBinary) +
                 FOptions.RequestRemote(telnet::kOptBinary));
    }
    for (;;) {
        {
            // Judged before the time is checked, so an agreement read just before the deadline
            // still counts.
            std::lock_guard<std::mutex> lock(FRxLock);
            if (FComPortRefused)
                return MakeNetFailure(TNetStage::LineSetup, EPROTO, kComPortRefusedText,
                                      NetReason(TOpenReason::TKind::ComPortRefused, EPROTO));
            switch (FLineSetup.Verdict()) {
            case rfc2217::TLineSetup::TVerdict::Agreed:
                return std::nullopt;
            case rfc2217::TLineSetup::TVerdict::Refused:
                return MakeNetFailure(TNetStage::LineSetup, EPROTO, FLineSetup.Refusal(),
                                      FLineSetup.RefusalReason());
            case rfc2217::TLineSetup::TVerdict::Pending:
                break;
            }
        }
        const int left = net::MillisecondsLeft(deadline);
        if (left == 0)
            return MakeNetFailure(TNetStage::LineSetup, ETIMEDOUT, TimedOutText(OpenLimit),
                                  TimedOutReason(OpenLimit));
        // Writability is asked for only while bytes wait; an idle socket is nearly always writable
        // and poll() would return without pause.
        const short events = short(POLLIN | (SendPending() ? POLLOUT : 0));
        pollfd fds[3] = {{FSocket.load(), events, 0}, {FStopFd, POLLIN, 0}, {FWakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 3, left);
        if (ready < 0 && errno != EINTR)
            return SystemNetFailure(TNetStage::LineSetup, errno);
        // A timeout or an interrupted wait goes back to the top, where the deadline is checked
        // again.
        if (ready <= 0)
            continue;
        if (fds[1].revents & POLLIN)
            return ClosedWhileOpening();
        if (fds[2].revents & POLLIN)
            Drain(FWakeFd);
        const bool sendFailed = FlushAndSendFailed(fds[0].revents & POLLOUT);
        if (sendFailed)
            return MakeNetFailure(TNetStage::LineSetup, ECONNRESET, kServerClosedText,
                                  NetReason(TOpenReason::TKind::ServerClosed, ECONNRESET));
        // Hang-ups and errors are read too, because recv then tells an orderly end from a failure
        // and gives the errno.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            std::lock_guard<std::mutex> lock(FRxLock);
            std::string data; // what the line carried before it was set: dropped
            const int got = ReadSome(data);
            // Kept at once, before another call can change errno.
            const int err = errno;
            if (got == 0)
                return MakeNetFailure(TNetStage::LineSetup, ECONNRESET, kServerClosedText,
                                      NetReason(TOpenReason::TKind::ServerClosed, ECONNRESET));
            if (got == -1)
                return SystemNetFailure(TNetStage::LineSetup, err);
        }
    }
}

bool TNetPort::FlushAndSendFailed(bool writable) {
    std::lock_guard<std::mutex> lock(FSendLock);
    if (writable)
        FlushLocked();
    return FSendFailed;
}

// RxPurge raises the count under this same lock, so a purge falls wholly before or after the read.
// If a chunk is read at count 3 and a purge then makes it 4, the caller sees the difference and
// drops the chunk.
int TNetPort::ReadLocked(std::string& data, uint64_t* purges) {
    std::lock_guard<std::mutex> lock(FRxLock);
    *purges = FPurges.load();
    return ReadSome(data);
}

int TNetPort::ReadSome(std::string& data) {
    char buffer[16384];
    const ssize_t n = ::recv(FSocket.load(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
        if (FTelnet)
            FReader.Feed(buffer, std::size_t(n), data,
                         [this](const telnet::TCommand& command) { HandleCommand(command); });
        else
            data.append(buffer, std::size_t(n));
        // Counts bytes from the wire, not data: a three-byte Telnet command returns 3 and adds
        // nothing to data.
        return int(n);
    }
    if (n == 0)
        return 0;
    // Nothing waiting is no failure: poll() can report a socket whose bytes a purge has taken in
    // the meantime.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return -2;
    return -1;
}

// Runs inside ReadSome with FRxLock held, which guards the reader, the options and the line setup.
void TNetPort::HandleCommand(const telnet::TCommand& command) {
    if (command.verb == telnet::kSb) {
        // Sub-negotiations of options we refused have nothing to say to us.
        if (command.option != telnet::kOptComPort)
            return;
        // A signature request is answered whether or not the line has been asked for; other
        // payloads count only after our own requests went out.
        if (rfc2217::AsksSignature(command.payload))
            SendWire(rfc2217::SignatureCommand(Signature));
        else if (FLineAsked)
            FLineSetup.Take(command.payload);
        return;
    }
    const std::string answer = FOptions.Receive(command.verb, command.option);
    if (!answer.empty())
        SendWire(answer);
    NoteBinary();
    // DO and DONT are the server's word on options at our end, so these two alone settle whether
    // we may use COM-PORT-OPTION.
    if (command.option != telnet::kOptComPort ||
        (command.verb != telnet::kDo && command.verb != telnet::kDont))
        return;
    const telnet::TOptionState comPort = FOptions.Local(telnet::kOptComPort);
    // The flag keeps a repeated DO from sending the line settings a second time.
    if (comPort == telnet::TOptionState::Yes && !FLineAsked) {
        FLineAsked = true;
        SendWire(FLineSetup.Requests());
    } else if (comPort == telnet::TOptionState::No) {
        // SetUpLine alone looks at this, so a refusal after the open does not end the connection.
        FComPortRefused = true;
    }
}

// Each direction is negotiated by itself. FSendBinary is atomic because Write reads it without
// FRxLock.
void TNetPort::NoteBinary() {
    FReader.SetPeerBinary(FOptions.Remote(telnet::kOptBinary) == telnet::TOptionState::Yes);
    FSendBinary = FOptions.Local(telnet::kOptBinary) == telnet::TOptionState::Yes;
}

void TNetPort::ReceiveLoop() {
    for (;;) {
        const short events = short(POLLIN | (SendPending() ? POLLOUT : 0));
        pollfd fds[3] = {{FSocket.load(), events, 0}, {FStopFd, POLLIN, 0}, {FWakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 3, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // Tested before errors and hang-ups, so a connection the owner is closing is not reported
        // as a hang-up.
        if (FStopping.load() || (fds[1].revents & POLLIN))
            return;
        if (ready < 0) {
            ReportHangUp(); // the wait itself failed: nothing more can be received
            return;
        }
        // Emptied before the queue and the flags are looked at: a wake that comes later leaves the
        // descriptor readable, and the next poll() returns for it.
        if (fds[2].revents & POLLIN)
            Drain(FWakeFd);
        const bool sendFailed = FlushAndSendFailed(fds[0].revents & POLLOUT);
        if (sendFailed || FPeerGone.load()) {
            ReportHangUp();
            return;
        }
        // A wake or a writable socket alone brings nothing to read.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        std::string data;
        uint64_t purges;
        // The lock is released on return, so the handler below runs without it and can itself call
        // Write.
        const int got = ReadLocked(data, &purges);
        if (got == 0 || got == -1) {
            ReportHangUp();
            return;
        }
        // A purge after the read drops the chunk, as it drops what is still in the socket.
        if (!data.empty() && OnReceive && purges == FPurges.load() && !FStopping.load())
            RunHandler([&] { OnReceive(this, &data[0], uint32_t(data.size())); });
    }
}
