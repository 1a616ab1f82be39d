// The four instance slots of one user: lock files QYX1..QYX4 held with flock in a per-user
// folder. The kernel drops a flock when its holder ends in any way, so a crashed copy frees its
// slot too.
#pragma once

#include <string>

class InstanceSlots {
public:
    static constexpr int SlotCount = 4;

    // dir: the folder of the lock files; it must exist.
    explicit InstanceSlots(std::string dir = DefaultLockDir());
    ~InstanceSlots();
    InstanceSlots(const InstanceSlots&) = delete;
    InstanceSlots& operator=(const InstanceSlots&) = delete;

    // Takes the lowest free slot and returns its number 1..4, or 0 when all four are held.
    // Returns the held slot when one is held already. Throws std::runtime_error when a lock
    // file cannot be opened at all (so a broken folder is not taken for four running copies).
    int Claim();
    // Gives the slot back; does nothing when none is held.
    void Release();
    int Slot() const { return FSlot; }
    const std::string& Dir() const { return FDir; }

    // $XDG_RUNTIME_DIR when it is set and a folder, else StateDir(), else PrivateDir("/tmp")
    // when no folder can be made in the home. Fixed places (not $TMPDIR) so that every copy of
    // the user's finds the same slots; the home comes before the shared temp folder, where
    // another user could take the name first and keep this user's program from starting.
    static std::string DefaultLockDir();
    // $XDG_STATE_HOME/qyx-control (when that is an absolute path), else
    // $HOME/.local/state/qyx-control (the home from the user database when $HOME is unset),
    // created 0700 with any missing parents (but never the home itself). Throws
    // std::runtime_error when there is no home, or the folder cannot be made or is not a folder
    // of this user.
    static std::string StateDir();
    // parent + "/qyx-<uid>", created 0700 when absent. Throws std::runtime_error when it
    // exists but is a link, not a folder, or not owned by this user.
    static std::string PrivateDir(const std::string& parent);

private:
    std::string FDir;
    int FFd = -1;
    int FSlot = 0;
};
