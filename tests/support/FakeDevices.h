// A folder of device names (ttyS0, ttyUSB0, ...) that are links to pseudo-terminals, standing
// in for /dev in the port scan.
#pragma once

#include "tests/support/TestSupport.h"

#include <string>
#include <vector>

class TFakeDevices {
public:
    TFakeDevices();
    ~TFakeDevices();
    TFakeDevices(const TFakeDevices&) = delete;
    TFakeDevices& operator=(const TFakeDevices&) = delete;

    const std::string& Dir() const { return FDir.Path(); }
    std::string Path(const std::string& name) const { return FDir.File(name); }
    // name -> a new pseudo-terminal; returns the terminal's own path.
    std::string AddPty(const std::string& name);
    // name -> target (any path, existing or not).
    void AddLink(const std::string& name, const std::string& target);
    // Holds the device exclusively, as another program that has the port open does.
    void Hold(const std::string& name);

private:
    TTempDir FDir{false};
    std::vector<int> FFds;  // masters
    std::vector<int> FHeld; // held slaves, released before the masters close
};

// Another program that opens a device plainly (no lock, no exclusive flag), as a terminal
// program does: a child process under the given command name that holds path open until it is
// destroyed. exclusive: it also sets the tty's exclusive flag.
class TPlainHolder {
public:
    TPlainHolder(const std::string& path, const std::string& name, bool exclusive = false);
    ~TPlainHolder();
    TPlainHolder(const TPlainHolder&) = delete;
    TPlainHolder& operator=(const TPlainHolder&) = delete;
    long Pid() const { return FPid; }

private:
    void Release();

    long FPid = -1;
    int FRelease = -1; // closing it lets the child end
};

// While it lives, the calling thread opens files as an ordinary user would: root's right to
// pass over file permissions is set aside (it is a per-thread capability).
class TFilePermissionsApply {
public:
    TFilePermissionsApply();
    ~TFilePermissionsApply();
    bool Ok() const { return FOk; }

private:
    bool FOk = false;
    bool FChanged = false;
    unsigned FSaved[2] = {};
};
