// Runs functions handed over from any thread on the thread that made this object, in the order
// they came. The hand-off is a mutex-guarded queue and an eventfd, both of which
// ThreadSanitizer sees; Qt's own event queue locks with futexes inside an uninstrumented
// library, so a queued call from a serial worker would look like a race there.
#pragma once

#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

class QSocketNotifier;

class TCrossThreadCall : public QObject {
public:
    explicit TCrossThreadCall(QObject* parent = nullptr);
    ~TCrossThreadCall() override;
    TCrossThreadCall(const TCrossThreadCall&) = delete;
    TCrossThreadCall& operator=(const TCrossThreadCall&) = delete;

    // Any thread: call fn on this object's thread as soon as its event loop runs.
    void Post(std::function<void()> fn);

private:
    void RunQueued();

    int FEventFd = -1;
    QSocketNotifier* FNotifier = nullptr;
    std::mutex FLock;
    std::vector<std::function<void()>> FQueue; // guarded by FLock
};
