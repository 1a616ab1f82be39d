// What the serial component needs from the application it runs in. The component itself knows
// no toolkit: the application fills this in once at start-up (see platform/CommHostQt).
#pragma once

#include <string>

namespace comm {

class CommHost {
public:
    virtual ~CommHost() = default;
    // Let the calling thread's message loop run once: dispatch whatever is queued and, when
    // nothing is, wait for the next event, but no longer than a few milliseconds. The
    // component's waits call it in a loop and check their own condition after each pass, so it
    // must neither return at once with nothing done (that spins a core) nor block for long.
    // A receive handler's Write calls it on the receive worker, which has no message loop.
    virtual void ProcessMessages() = 0;
    // True once the application has been told to terminate.
    virtual bool Terminated() const = 0;
    // Report an exception that escaped a handler on a worker thread. Called on that worker.
    virtual void HandleException(const std::string& message) = 0;
};

// The host in force. Without one set, the component uses a built-in host that yields the
// processor in ProcessMessages, is never terminated and writes reports to stderr.
CommHost& Host();
// Installs a host (not owned; it must outlive every component). nullptr restores the built-in.
void SetHost(CommHost* host);

} // namespace comm
