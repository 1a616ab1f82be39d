/*
 * Opens a TCP connection to a named host within one deadline, while a second descriptor can end
 * the wait early. The name is looked up on a detached thread, because getaddrinfo cannot be
 * interrupted; its result comes back through a shared job and an eventfd. The addresses found are
 * then tried in turn with non-blocking connects. Lookup and connects share the deadline, so a slow
 * lookup leaves less time for connecting. The result is either a connected descriptor or a
 * TNetFailure naming the stage that failed.
 */
#include "net/NetConnect.h"

#include "comm/CommError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

std::string TimedOutText(std::chrono::milliseconds limit) {
    // Whole seconds are shown without a decimal: 5000 gives "5 s", 2500 gives "2.5 s".
    const long long ms = limit.count();
    char text[64];
    if (ms % 1000 == 0)
        std::snprintf(text, sizeof text, "timed out after %lld s", ms / 1000);
    else
        std::snprintf(text, sizeof text, "timed out after %.1f s", double(ms) / 1000.0);
    return text;
}

TOpenReason TimedOutReason(std::chrono::milliseconds limit) {
    TOpenReason why = NetReason(TOpenReason::TKind::TimedOut, ETIMEDOUT);
    why.limitMs = limit.count();
    return why;
}

TOpenReason NetReason(TOpenReason::TKind kind, int err) {
    TOpenReason why;
    why.kind = kind;
    why.err = err;
    return why;
}

TNetFailure MakeNetFailure(TNetStage stage, int err, std::string reason, TOpenReason why) {
    TNetFailure failure;
    failure.why = std::move(why);
    failure.stage = stage;
    failure.err = err;
    failure.reason = std::move(reason);
    return failure;
}

TNetFailure SystemNetFailure(TNetStage stage, int err) {
    return MakeNetFailure(stage, err, SystemErrorText(err), SystemReason(err));
}

TNetFailure ClosedWhileOpening() {
    return MakeNetFailure(TNetStage::Cancelled, ECANCELED,
                          "the port was closed while it was opened");
}

namespace net {

namespace {

// A copy of one lookup result, large enough for IPv4 or IPv6, so that the addrinfo list can be
// freed at once.
struct TAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

// Shared by the waiting side and the resolver thread, which may outlive the wait.
struct TResolveJob {
    int doneFd = -1; // readable once done
    // Guards the result fields below. doneFd is set before the thread starts and does not change
    // afterwards.
    std::mutex lock;
    bool done = false;
    int gaiError = 0;
    int sysError = 0;
    std::vector<TAddress> addresses;

    // Runs when the last holder lets go. Closing the descriptor any earlier, say when the wait
    // times out, could let the thread write to an unrelated file that had been given the same
    // number.
    ~TResolveJob() {
        if (doneFd >= 0)
            ::close(doneFd);
    }
};

void Resolve(const std::shared_ptr<TResolveJob>& job, const std::string& host, uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // The port is already a number, so no service name is looked up.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    // Taken at once, before later calls can change errno. It has a meaning only when the lookup
    // returns EAI_SYSTEM.
    const int sysError = errno;
    std::vector<TAddress> addresses;
    for (addrinfo* a = found; rc == 0 && a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        TAddress entry;
        std::memcpy(&entry.address, a->ai_addr, a->ai_addrlen);
        entry.length = a->ai_addrlen;
        entry.family = a->ai_family;
        addresses.push_back(entry);
    }
    if (found)
        ::freeaddrinfo(found);
    // The result is stored before doneFd is signalled, so a woken waiter finds it complete once it
    // gets the lock.
    std::lock_guard<std::mutex> guard(job->lock);
    job->gaiError = rc;
    job->sysError = sysError;
    job->addresses = std::move(addresses);
    job->done = true;
    ::eventfd_write(job->doneFd, 1);
}

TOpenReason NameNotFound(int gaiCode) {
    TOpenReason why = NetReason(TOpenReason::TKind::NameNotFound);
    why.gaiCode = gaiCode;
    return why;
}

enum class TWait { Ready, TimedOut, Stopped, Failed };

// Waits for events on fd, the deadline or stopFd.
TWait WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline, int stopFd) {
    for (;;) {
        // Worked out anew in each round, so interrupted polls do not stretch the wait. When poll
        // itself times out, the next round finds nothing left and returns TimedOut.
        const int left = MillisecondsLeft(deadline);
        if (left == 0)
            return TWait::TimedOut;
        // Without a stop descriptor only the first entry is passed to poll.
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(fds, stopFd >= 0 ? 2 : 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return TWait::Failed;
        // Tested first, so a stop wins when both descriptors are ready.
        if (stopFd >= 0 && (fds[1].revents & POLLIN))
            return TWait::Stopped;
        // Errors and hang-ups count as ready too; the caller has to find out what happened.
        if (fds[0].revents)
            return TWait::Ready;
    }
}

} // namespace

// Each call stands before "&& ok", so one option that fails does not keep the later ones from
// being tried. The result is true only if all were set.
bool SetLinkOptions(int fd) {
    const int on = 1;
    const int idle = kKeepIdleSeconds;
    const int interval = kKeepIntervalSeconds;
    const int count = kKeepCount;
    const unsigned userTimeout = kUserTimeoutMs;
    bool ok = ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0;
    ok = ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 && ok;
    ok = ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 && ok;
    ok = ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) == 0 && ok;
    ok = ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout) == 0 &&
         ok;
    ok = ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0 && ok;
    return ok;
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // With 250.7 ms left the cast gives 250 and the result is 251. Less than one full millisecond
    // counts as expired. The result is an int, so the deadline must be no more than about 24 days
    // away.
    if (left.count() <= 0)
        return 0;
    // Rounded up, so a wait never ends a little before the deadline and then spins.
    return int(left.count()) + 1;
}

// On success the caller owns the descriptor, which is still non-blocking. Only deadline governs
// the waiting; limit is the figure quoted in a timeout's text and reason. A negative stopFd means
// the wait cannot be stopped.
std::variant<int, TNetFailure> ConnectTcp(const std::string& host, uint16_t port,
                                          std::chrono::steady_clock::time_point deadline,
                                          std::chrono::milliseconds limit, int stopFd) {
    auto job = std::make_shared<TResolveJob>();
    job->doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (job->doneFd < 0)
        return SystemNetFailure(TNetStage::Resolve, errno);
    try {
        // Everything is captured by value, since the thread may still be in getaddrinfo after this
        // function has returned.
        std::thread([job, host, port] { Resolve(job, host, port); }).detach();
    } catch (const std::system_error& e) {
        return SystemNetFailure(TNetStage::Resolve, e.code().value());
    }
    switch (WaitFor(job->doneFd, POLLIN, deadline, stopFd)) {
    case TWait::Ready:
        break;
    case TWait::TimedOut:
        return MakeNetFailure(TNetStage::Resolve, ETIMEDOUT, TimedOutText(limit),
                              TimedOutReason(limit));
    case TWait::Stopped:
        return ClosedWhileOpening();
    case TWait::Failed:
        return SystemNetFailure(TNetStage::Resolve, errno);
    }
    std::vector<TAddress> addresses;
    {
        std::lock_guard<std::mutex> guard(job->lock);
        // This code means that the real error is in errno, which belongs to the resolver thread
        // and was therefore saved in the job.
        if (job->gaiError == EAI_SYSTEM)
            return SystemNetFailure(TNetStage::Resolve, job->sysError);
        // Other lookup errors are not errno values, so err is 0 and the text comes from
        // gai_strerror.
        if (job->gaiError != 0)
            return MakeNetFailure(TNetStage::Resolve, 0, ::gai_strerror(job->gaiError),
                                  NameNotFound(job->gaiError));
        addresses = job->addresses;
    }
    if (addresses.empty())
        return MakeNetFailure(TNetStage::Resolve, 0, ::gai_strerror(EAI_NONAME),
                              NameNotFound(EAI_NONAME));

    int lastError = ECONNREFUSED;
    for (const TAddress& a : addresses) {
        const int fd = ::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) {
            lastError = errno;
            // One address family may be unavailable on this machine while the next address still
            // works.
            continue;
        }
        int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length);
        int err = rc == 0 ? 0 : errno;
        // An interrupted connect carries on in the background like one in progress, so both are
        // waited for; connect is not called again.
        if (err == EINPROGRESS || err == EINTR) {
            switch (WaitFor(fd, POLLOUT, deadline, stopFd)) {
            case TWait::Ready: {
                // Being writable only says that the attempt has ended. SO_ERROR tells how, and
                // replaces the EINPROGRESS in err with 0 on success.
                socklen_t size = sizeof err;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0)
                    err = errno;
                break;
            }
            case TWait::TimedOut:
                ::close(fd);
                // The remaining addresses are not tried, because the deadline they share has
                // passed.
                return MakeNetFailure(TNetStage::Connect, ETIMEDOUT, TimedOutText(limit),
                                      TimedOutReason(limit));
            case TWait::Stopped:
                ::close(fd);
                return ClosedWhileOpening();
            case TWait::Failed:
                err = errno;
                break;
            }
        }
        if (err == 0) {
            // The result is not checked: a connection is returned even if an option could not be
            // set.
            SetLinkOptions(fd);
            return fd;
        }
        ::close(fd);
        // Only the last failure is reported: if the first address refuses and the second is
        // unreachable, the caller sees unreachable.
        lastError = err;
    }
    return SystemNetFailure(TNetStage::Connect, lastError);
}

} // namespace net
