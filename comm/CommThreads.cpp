#include "comm/CommThreads.h"

#include "comm/Comm.h"
#include "comm/CommHost.h"
#include "comm/CommLine.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// One step above or below the priority the thread started with. Raising needs a privilege;
// without it the thread simply keeps its priority.
void ShiftPriority(int step) {
    const id_t tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, tid);
    if (nice == -1 && errno != 0)
        return;
    ::setpriority(PRIO_PROCESS, tid, nice - step);
}

void DrainEventFd(int fd) {
    eventfd_t value;
    ::eventfd_read(fd, &value);
}

// While bytes nobody takes sit in the input queue, poll() would report them again and again.
// The wait then looks every few milliseconds whether more have arrived instead.
constexpr int kUntakenRecheckMs = 10;

// Inside a catch: hands what a handler raised to the host, which reports it.
void ReportEscaped() {
    try {
        throw;
    } catch (const std::exception& e) {
        comm::Host().HandleException(e.what());
    } catch (...) {
        comm::Host().HandleException("Unknown exception in the serial receive worker");
    }
}

} // namespace

// ---- receive worker ----

TCommThread::~TCommThread() {
    Join();
}

void TCommThread::Start() {
    FThread = std::thread([this] { Execute(); });
}

void TCommThread::Join() {
    if (FThread.joinable())
        FThread.join();
}

void TCommThread::Execute() {
    ShiftPriority(+1);
    TComm& comm = *OwnerComm;
    bool untaken = false; // bytes are waiting that the last dispatch left alone
    int untakenCount = 0;
    uint64_t takenAtDispatch = 0;
    uint64_t purgesAtDispatch = 0;

    while (!Stopping()) {
        // Close signals the event descriptor too, after setting the stop request.
        pollfd fds[2] = {{comm.FHandle, short(untaken ? 0 : POLLIN), 0},
                         {comm.FEventFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, untaken ? kUntakenRecheckMs : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return; // a failed wait ends the worker; nothing is reported
        }
        if (Stopping())
            return; // the wait came back empty because of Close
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            ReportHangUp(); // the port went away (hang-up, unplugged adapter)
            return;
        }

        uint32_t mask = 0;
        if (fds[1].revents & POLLIN) {
            DrainEventFd(comm.FEventFd);
            mask |= comm.FPostedEvents.exchange(0, std::memory_order_acq_rel);
        }
        if (fds[0].revents & POLLIN) {
            mask |= EV_RXCHAR;
        } else if (untaken) {
            const int now = comm.QueuedInput();
            if (now < 0)
                return;
            if (now > untakenCount)
                mask |= EV_RXCHAR; // more arrived
            else if (now == 0 || comm.TakenBytes() != takenAtDispatch ||
                     comm.RxPurges() != purgesAtDispatch)
                untaken = false; // someone reads or purged them: plain waiting again
            else
                untakenCount = now;
        }
        mask &= comm.FWaitMask;
        if (mask == 0)
            continue;

        takenAtDispatch = comm.TakenBytes();
        purgesAtDispatch = comm.RxPurges();
        if (!Dispatch(mask))
            return;
        // A purge during the dispatch can leave its read empty-handed while fresh bytes arrive:
        // those are new, not left alone, and the plain wait must see them.
        if ((mask & EV_RXCHAR) && comm.TakenBytes() == takenAtDispatch &&
            comm.RxPurges() == purgesAtDispatch) {
            untakenCount = comm.QueuedInput();
            untaken = untakenCount > 0;
        } else {
            untaken = false;
        }
    }
}

bool TCommThread::Dispatch(uint32_t mask) {
    TComm& comm = *OwnerComm;
    try {
        if (mask & EV_RXCHAR)
            comm.DoCommReceive();
        if (mask & EV_TXEMPTY)
            comm.DoCommTransmit();
        if (mask & ~(EV_RXCHAR | EV_TXEMPTY))
            comm.DoCommEvent(mask);
    } catch (const ECommError& e) {
        // The line hung up between the wait and the read: the same event as a hang-up seen by
        // the wait, not an error for the operator.
        if (e.Errno() == EIO || e.Errno() == ENXIO) {
            ReportHangUp();
            return false;
        }
        comm::Host().HandleException(e.what());
    } catch (...) {
        ReportEscaped();
    }
    return true;
}

void TCommThread::ReportHangUp() {
    try {
        OwnerComm->DoCommHangUp();
    } catch (...) {
        ReportEscaped();
    }
}

// ---- transmit worker ----

TSendThread::TSendThread(TComm* owner, uint32_t capacity) : OwnerComm(owner), FCapacity(capacity) {
    FBuffer[0].reset(new char[capacity ? capacity : 1]);
    FBuffer[1].reset(new char[capacity ? capacity : 1]);
}

TSendThread::~TSendThread() {
    Join();
}

void TSendThread::Start() {
    FThread = std::thread([this] { Execute(); });
}

void TSendThread::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(FLock);
        FStop.store(true, std::memory_order_release);
    }
    FWake.notify_all();
}

void TSendThread::Join() {
    if (FThread.joinable())
        FThread.join();
}

bool TSendThread::Queue(const void* data, uint32_t count) {
    {
        std::lock_guard<std::mutex> lock(FLock);
        uint32_t& pending = FPending[FFill];
        if (count > FCapacity - pending)
            return false;
        std::memcpy(FBuffer[FFill].get() + pending, data, count);
        pending += count;
    }
    FWake.notify_one();
    return true;
}

void TSendThread::AbortBlock() {
    FAborts.fetch_add(1, std::memory_order_acq_rel);
    ::eventfd_write(OwnerComm->FTxWakeFd, 1);
}

bool TSendThread::Nap() {
    pollfd fds[2] = {{OwnerComm->FStopFd, POLLIN, 0}, {OwnerComm->FTxWakeFd, POLLIN, 0}};
    if (::poll(fds, 2, 1) > 0 && (fds[1].revents & POLLIN))
        DrainEventFd(OwnerComm->FTxWakeFd);
    return !Stopping();
}

bool TSendThread::WaitForWork() {
    std::unique_lock<std::mutex> lock(FLock);
    while (!Stopping() && FPending[FFill] == 0) {
        if (!FTxEmptyArmed) {
            FWake.wait(lock);
            continue;
        }
        // Something was sent and a transmit handler wants to hear when it is all out.
        FWake.wait_for(lock, std::chrono::milliseconds(1));
        if (Stopping() || FPending[FFill] != 0)
            break;
        lock.unlock();
        int queued = 0;
        const bool ok = ::ioctl(OwnerComm->FHandle, TIOCOUTQ, &queued) == 0;
        lock.lock();
        if (!ok) {
            FTxEmptyArmed = false;
        } else if (queued == 0) {
            FTxEmptyArmed = false;
            OwnerComm->PostEvent(EV_TXEMPTY);
        }
    }
    if (Stopping())
        return false;
    FDrain = FFill;
    FFill = 1 - FFill;
    return true;
}

bool TSendThread::WaitHandshake() {
    TComm& comm = *OwnerComm;
    while (comm.FlowBug && !Stopping()) {
        int lines = 0;
        if (::ioctl(comm.FHandle, TIOCMGET, &lines) != 0)
            return false;
        const TCommFlowControls flow = comm.FlowControls();
        const bool held = (flow.Contains(cfDtrDsr) && !(lines & TIOCM_DSR)) ||
                          (flow.Contains(cfRtsCts) && !(lines & TIOCM_CTS));
        if (held) {
            if (!Nap())
                return false;
            continue;
        }
        if (!StateReapplied) {
            std::lock_guard<std::mutex> lock(comm.FDcbLock);
            StateReapplied = comm::ReapplyLineSettings(comm.FHandle) == 0;
        }
        return true;
    }
    return !Stopping();
}

bool TSendThread::WaitRoom(uint32_t count) {
    TComm& comm = *OwnerComm;
    while (!Stopping()) {
        int queued = 0;
        if (::ioctl(comm.FHandle, TIOCOUTQ, &queued) != 0)
            return false;
        // An empty driver queue always takes the block (the send loop copes with partial
        // writes), so a QueueOut lowered below the block cannot hold it forever.
        if (queued == 0 || uint32_t(comm.QueueOut) - uint32_t(queued) >= count)
            return true;
        if (!Nap())
            return false;
    }
    return false;
}

bool TSendThread::Send(const char* data, uint32_t count) {
    TComm& comm = *OwnerComm;
    const uint64_t aborts = FAborts.load(std::memory_order_acquire);
    uint32_t sent = 0;
    while (!Stopping() && sent < count) {
        if (FAborts.load(std::memory_order_acquire) != aborts)
            return true; // TxPurge: the rest of this block is dropped
        const ssize_t n = ::write(comm.FHandle, data + sent, count - sent);
        if (n > 0) {
            sent += uint32_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd fds[3] = {
            {comm.FHandle, POLLOUT, 0}, {comm.FStopFd, POLLIN, 0}, {comm.FTxWakeFd, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR)
            return false;
        if (fds[2].revents & POLLIN)
            DrainEventFd(comm.FTxWakeFd);
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
    }
    return true;
}

void TSendThread::Execute() {
    ShiftPriority(-1);
    const bool wantTxEmpty = (OwnerComm->FWaitMask & EV_TXEMPTY) != 0;
    while (WaitForWork()) {
        // The drain buffer is the worker's alone until its count is cleared below.
        const char* data = FBuffer[FDrain].get();
        uint32_t count;
        {
            std::lock_guard<std::mutex> lock(FLock);
            count = FPending[FDrain];
        }
        bool alive = WaitHandshake() && WaitRoom(count) && Send(data, count);
        {
            std::lock_guard<std::mutex> lock(FLock);
            FPending[FDrain] = 0; // what an abort or Close cut short is dropped
            if (wantTxEmpty)
                FTxEmptyArmed = true;
        }
        if (!alive)
            return; // a failed platform call ends the worker; nothing is reported
    }
}
