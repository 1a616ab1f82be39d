/*
 * Post queues a function and raises an eventfd counter; the notifier sees it readable in the event
 * loop and calls RunQueued, which runs the whole queue, each function under Guarded.
 */
#include "platform/CrossThreadCall.h"

#include "platform/Guard.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

TCrossThreadCall::TCrossThreadCall(QObject* parent) : QObject(parent) {
    FEventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FEventFd < 0)
        throw std::runtime_error(std::string("Cannot create an event descriptor: ") +
                                 std::strerror(errno));
    FNotifier = new QSocketNotifier(FEventFd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { RunQueued(); });
}

TCrossThreadCall::~TCrossThreadCall() {
    // The notifier goes first, so it never watches a closed descriptor.
    delete FNotifier;
    ::close(FEventFd);
}

void TCrossThreadCall::Post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(FLock);
        FQueue.push_back(std::move(fn));
    }
    const uint64_t one = 1;
    // The counter only wakes the loop; a full counter (never reached) still leaves it readable.
    while (::write(FEventFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void TCrossThreadCall::RunQueued() {
    uint64_t count = 0;
    // The counter is reset before the queue is taken. In the other order, a Post between the two
    // would lose its wake-up and its function would wait for the next Post.
    while (::read(FEventFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    std::vector<std::function<void()>> queued;
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Taken under the lock but run without it, so a queued function may itself call Post.
        queued.swap(FQueue);
    }
    for (const auto& fn : queued)
        Guarded(fn);
}
