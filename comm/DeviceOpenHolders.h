// Which other processes have a character device open. Linux gives no lock for a plain open, so
// a port another program reads from looks free unless someone looks at the processes' files.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace comm {

struct TDeviceHolder {
    long pid = 0;
    std::string name; // the process's command name
};

class TDeviceHolders {
public:
    // One pass over procRoot/<pid>/fd, leaving out this process. An ordinary user sees only
    // their own processes there. A process that also has the master of a pseudo-terminal open
    // is that terminal's other end (the simulator), not a rival for its slave.
    static TDeviceHolders Scan(const std::string& procRoot = "/proc");

    // The first process found holding the character device with this number.
    std::optional<TDeviceHolder> Find(dev_t device) const;
    // The first process found holding the master of the pseudo-terminal whose slave this is.
    std::optional<TDeviceHolder> FindMaster(dev_t slave) const;
    // Whether this process itself has the device open (left out of Find).
    bool HeldHere(dev_t device) const;

private:
    std::vector<std::pair<dev_t, TDeviceHolder>> FHeld;
    std::vector<std::pair<long, TDeviceHolder>> FMasters; // by the pty's index
    std::vector<dev_t> FHere;                             // this process's own
};

// Whether the device number belongs to the slave side of a pseudo-terminal.
bool IsPtySlave(dev_t device);

} // namespace comm
