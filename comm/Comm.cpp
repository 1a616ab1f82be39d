// TComm: properties, line settings, opening and closing.
#include "comm/Comm.h"

#include "comm/CommLine.h"
#include "comm/CommThreads.h"
#include "comm/DeviceOpen.h"
#include "comm/ShownName.h"

#include <cerrno>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Indexed by the numeric value of TCommBaudRateStd, so the order matters: value 6 gives 9600. A
// rate inserted in the middle would shift those after it.
constexpr uint32_t kBaudTable[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                   19200, 38400, 56000, 57600, 115200, 128000, 256000};

struct TEventBit {
    TCommEvent Event;
    uint32_t Mask;
};

constexpr TEventBit kEventTable[] = {
    {evRxChar, EV_RXCHAR}, {evRxFlag, EV_RXFLAG}, {evTxEmpty, EV_TXEMPTY},   {evCts, EV_CTS},
    {evDsr, EV_DSR},       {evRlsd, EV_RLSD},     {evBreak, EV_BREAK},       {evErr, EV_ERR},
    {evRing, EV_RING},     {evPerr, EV_PERR},     {evRx80full, EV_RX80FULL}, {evEvent1, EV_EVENT1},
    {evEvent2, EV_EVENT2},
};

void CloseFd(int& fd) {
    // Resetting the caller's variable to -1 makes a second call harmless and lets ReleaseHandles
    // run after a partial open.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

TComm::TComm() = default;

TComm::~TComm() {
    Close();
}

uint32_t TComm::BaudToBps(TCommBaudRateStd Value) {
    // Unsigned, so one comparison catches values past either end of the table; these give 9600.
    const unsigned i = Value;
    return i < sizeof kBaudTable / sizeof kBaudTable[0] ? kBaudTable[i] : 9600;
}

uint32_t TComm::EventsToMask(TCommEvents Value) {
    uint32_t mask = 0;
    // An event without a row in the table adds no bit, so a new event needs its row there to be
    // noticed.
    for (const TEventBit& row : kEventTable)
        if (Value.Contains(row.Event))
            mask |= row.Mask;
    return mask;
}

// ---- properties ----

TCommFlowControls TComm::FlowControls() const {
    return TCommFlowControls::FromBits(FFlowControls.load(std::memory_order_relaxed));
}

template <typename Field, typename Value> void TComm::StoreSetting(Field& field, Value value) {
    // An unchanged value leaves the device alone. The result of SetDcb is not passed on: while
    // closed, ApplyDcb returns EBADF and the stored value waits for the next Open.
    if (value != field) {
        field = value;
        SetDcb();
    }
}

void TComm::SetBaudRate(uint32_t value) {
    StoreSetting(FBaudRate, value);
}

void TComm::SetByteSize(TCommByteSize value) {
    StoreSetting(FByteSize, value);
}

void TComm::SetParity(TCommParity value) {
    StoreSetting(FParity, value);
}

void TComm::SetStopBits(TCommStopBits value) {
    StoreSetting(FStopBits, value);
}

void TComm::SetFlowControls(TCommFlowControls value) {
    // Held as bits in an atomic: the transmit worker reads it while a setter may run.
    StoreSetting(FFlowControls, value.ToBits());
}

void TComm::SetDsrSens(uint32_t value) {
    StoreSetting(FDsrSens, value);
}

void TComm::SetQueXonLim(uint16_t value) {
    StoreSetting(FQueXonLim, value);
}

void TComm::SetQueXoffLim(uint16_t value) {
    StoreSetting(FQueXoffLim, value);
}

int TComm::ApplyDcb() {
    if (FHandle < 0)
        return EBADF;
    // Settings are read and applied under one lock, so when two threads change settings at once,
    // the later apply carries the values of both. Returns 0 or an errno value, which Open reports
    // and SetDcb reduces to a bool.
    std::lock_guard<std::mutex> lock(FDcbLock);
    return comm::ApplyLineSettings(FHandle,
                                   {FBaudRate, FByteSize, FParity, FStopBits, FlowControls()});
}

bool TComm::SetDcb() {
    return ApplyDcb() == 0;
}

// ---- open and close ----

void TComm::Open() {
    if (FHandle >= 0)
        return;

    comm::TOpenError error;
    const int fd = comm::OpenDeviceExclusive(CommName, error, {});
    if (fd < 0) {
        // Stored before the throw because the exception carries only text and errno; Open(address)
        // picks the reason up from here.
        FOpenReason = OpenErrorReason(CommName, error);
        throw ECommError(comm::OpenErrorText(CommName, error), error.err);
    }
    if (::isatty(fd) != 1) {
        // FHandle is not set yet, so the descriptor is closed directly and the component still
        // counts as closed.
        comm::CloseDeviceExclusive(fd);
        FOpenReason = OpenErrorReason(CommName, {ENOTTY, {}, {}});
        throw ECommError(ShownPortName(CommName) + kNotCommDeviceText, ENOTTY);
    }
    FHandle = fd;

    // A rate of 0 means "use the standard rate". The result is stored, so later opens use that
    // number even if FBaudRateStd changes.
    if (FBaudRate == 0)
        FBaudRate = BaudToBps(FBaudRateStd);
    FActiveEventMask = EventsToMask(Events);
    // Computed from Events and OnCommTransmit as they are now, so set both before opening. Arrival
    // of bytes is waited for even when evRxChar was not asked for.
    FWaitMask = FActiveEventMask | EV_RXCHAR | (OnCommTransmit ? EV_TXEMPTY : 0);

    // Takes the error by value, since closing descriptors may change errno. It joins no threads,
    // so it serves only the steps before the workers exist; later failures go through Close.
    auto fail = [this](int e) {
        ReleaseHandles();
        throw ECommError(SystemErrorText(e), e);
    };
    // Start from empty queues, as a freshly opened port would.
    if (::tcflush(FHandle, TCIOFLUSH) != 0)
        fail(errno);
    if (const int e = ApplyDcb())
        fail(e);
    FStopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    FEventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    FTxWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    FRxWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FStopFd < 0 || FEventFd < 0 || FTxWakeFd < 0 || FRxWakeFd < 0)
        fail(errno);

    // Leftovers of the previous open are cleared before the workers exist, so that they start with
    // no stop flag, posted event or read mark from it.
    FClosing.store(false, std::memory_order_release);
    FPostedEvents.store(0, std::memory_order_relaxed);
    FReadMark.store(kNoReadMark, std::memory_order_relaxed);
    // Before the workers start: a receive handler's Write compares it.
    ++FOpenCount;
    try {
        // Both exist before either runs: a receive handler may already call Write.
        ReceiveThread = std::make_unique<TCommThread>(this);
        SendThread = std::make_unique<TSendThread>(this, QueueOut);
        ReceiveThread->Start();
        SendThread->Start();
    } catch (const std::system_error& e) {
        // FHandle is set by now, so Close does its full work: it stops a worker that did start,
        // tolerates one never created and releases the descriptors.
        Close();
        throw ECommError(SystemErrorText(e.code().value()), e.code().value());
    } catch (const std::bad_alloc&) {
        Close();
        throw ECommError(SystemErrorText(ENOMEM), ENOMEM);
    }
}

void TComm::Close() {
    if (FHandle < 0)
        return;
    // The order matters: announce the closing, ask both workers to stop, wake them from their
    // waits, join them, and only then release the descriptors. Closing earlier could leave a
    // worker waiting on a number the system has already given to another file.
    FClosing.store(true, std::memory_order_release);
    if (ReceiveThread)
        ReceiveThread->RequestStop();
    if (SendThread)
        SendThread->RequestStop();
    // The stop descriptor stays readable from now on for every wait that watches it; the
    // receive worker watches its event descriptor, which it drains, after the stop request.
    if (FStopFd >= 0)
        ::eventfd_write(FStopFd, 1);
    if (FEventFd >= 0)
        ::eventfd_write(FEventFd, 1);
    ::tcflush(FHandle, TCIOFLUSH);
    // Both workers are joined before either object is destroyed, because a receive handler still
    // running may call Write, which needs the send side.
    if (SendThread)
        SendThread->Join();
    if (ReceiveThread)
        ReceiveThread->Join();
    SendThread.reset();
    ReceiveThread.reset();
    ReleaseHandles();
    FClosing.store(false, std::memory_order_release);
}

std::optional<TTransportFailure> TComm::Open(const std::string& address) {
    if (IsOpen())
        return std::nullopt;
    CommName = address;
    // Cleared so that a reason from an earlier attempt is not returned with a failure that sets
    // none, such as a refused line setting.
    FOpenReason = {};
    try {
        Open();
    } catch (const ECommError& e) {
        return TTransportFailure{e.Errno(), e.what(), FOpenReason};
    }
    return std::nullopt;
}

void TComm::SetLine(uint32_t baudRate, TCommStopBits stopBits, TCommParity parity) {
    // Each setter applies its own change, so an open port may pass through up to three settings;
    // while closed the values are only stored.
    SetBaudRate(baudRate);
    SetStopBits(stopBits);
    SetParity(parity);
}

void TComm::SetReceiveHandler(TReceived received) {
    // An empty handler is not wrapped: the wrapper would look set and throw std::bad_function_call
    // at the first bytes received.
    if (received)
        OnCommReceive = [received = std::move(received)](TComm*, char* bytes, uint32_t size) {
            received(bytes, size);
        };
    else
        OnCommReceive = nullptr;
}

void TComm::SetHangUpHandler(THangUp hangUp) {
    if (hangUp)
        OnCommHangUp = [hangUp = std::move(hangUp)](TComm*) { hangUp(); };
    else
        OnCommHangUp = nullptr;
}

void TComm::ReleaseHandles() {
    // Works from any stage of Open, as descriptors not yet made are -1. Workers must be joined or
    // not yet created.
    CloseFd(FStopFd);
    CloseFd(FEventFd);
    CloseFd(FTxWakeFd);
    CloseFd(FRxWakeFd);
    comm::CloseDeviceExclusive(FHandle);
    FHandle = -1;
}

void TComm::PostEvent(uint32_t mask) {
    // The bits go in before the wake-up, so whoever wakes finds them. Posts made before they are
    // collected merge: masks 1 and 4 are read as 5.
    FPostedEvents.fetch_or(mask, std::memory_order_acq_rel);
    ::eventfd_write(FEventFd, 1);
}
