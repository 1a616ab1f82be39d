// Who else has the simulator's terminal open, and the exclusive flag a killed program leaves.
// A program that sets the terminal's exclusive flag (TIOCEXCL) clears it when it closes the
// port; one that is killed cannot, and a pseudo-terminal, unlike a USB adapter, keeps the flag
// for as long as its master is open: every later open by an ordinary user would be refused.
#pragma once

#include "sim/Fd.h"

#include <string>

namespace qysim {

// Tells when anyone opens the slave or closes it for the last time (inotify on its node; a
// killed process's closes included). Made right after the simulator's own open, before anyone
// else knows the path. Events that come together may be told as one.
class SlaveUsers {
public:
    SlaveUsers() = default;
    // Watches nothing where inotify cannot be had (Watching() is false then).
    explicit SlaveUsers(const std::string& slavePath);

    bool Watching() const { return FInotify.Valid(); }
    int Fd() const { return FInotify.Get(); } // readable when events wait

    struct Seen {
        bool opened = false;
        bool closed = false; // also when events were lost to a full queue
    };
    // Takes the events that wait, without blocking.
    Seen Take();

private:
    qysim::Fd FInotify;
};

// Whether anyone but the simulator has the slave open: a descriptor of another process, or one
// of this process other than ownFd, for the slave's device, as procRoot shows them. An ordinary
// user sees only their own processes (a pseudo-terminal is its user's alone, root aside).
bool OthersHoldSlave(int ownFd, const std::string& procRoot = "/proc");

// After a close: clears the slave's exclusive flag when it is set and nobody but the simulator
// has the slave open any more; true when it did. slaveFd: the simulator's own descriptor.
bool ReleaseAbandonedExclusive(int slaveFd, SlaveUsers& users);

} // namespace qysim
