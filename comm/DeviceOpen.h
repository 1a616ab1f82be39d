// Exclusive opening of a serial device node, shared by the component's Open and by the plain
// probes that look whether a port is free. Only a serial port is ever opened read-write: a
// settings file may name any path, and opening the wrong node already does harm (a terminal,
// the console, a new pty master).
#pragma once

#include <string>

namespace comm {

class TDeviceHolders;

// Where the checks look; tests give fixture folders. holders, when set, is a scan made once for
// several probes; otherwise each open scans procRoot itself.
struct TDeviceCheck {
    std::string sysRoot = "/sys";
    std::string procRoot = "/proc";
    const TDeviceHolders* holders = nullptr;
};

// Why a device was refused. err is the errno; ENOTTY for a node that is no serial port (the
// component's " is not Comm device."). detail, when not empty, is a line for the operator that
// names the cause where the errno alone would mislead ("ttyS0 is the system console").
struct TOpenCause {
    enum class TKind {
        None,
        Console,            // the system console
        InUse,              // open in another process: program (may be empty) and pid
        HeldExclusively,    // another program holds the exclusive flag
        AbandonedExclusive, // flagged by a program that has ended; program and pid hold the
                            // terminal's other end where known (pid 0: not known)
    };
    TKind kind = TKind::None;
    std::string device; // as the operator's lines name it ("ttyS0", "pts/3")
    std::string program;
    long pid = 0;
};

// detail is the component's own line; cause gives the same as values, for a window that words
// it in the operator's language.
struct TOpenError {
    int err = 0;
    std::string detail;
    TOpenCause cause;
};

// Checks that path is a serial port this program may use (a tty with a sysfs device, or a pty
// slave that is not this program's own terminal), neither the active console nor open in
// another process, then opens it read/write, non-blocking, without becoming its controlling
// terminal, close-on-exec, takes a non-blocking exclusive flock and sets the tty's exclusive
// flag, so that a second opener (also root) fails as "in use" (EBUSY). Returns the descriptor,
// or -1 with error filled in.
int OpenDeviceExclusive(const std::string& path, TOpenError& error, const TDeviceCheck& check);
int OpenDeviceExclusive(const std::string& path, int* err);

// Gives up a descriptor from OpenDeviceExclusive: clears the tty's exclusive flag, then closes.
void CloseDeviceExclusive(int fd);

// Whether path names a serial port that OpenDeviceExclusive can open right now. *err (may be
// null) gets the errno of the failure; ENOTTY when the node is no serial port.
bool ProbeDevice(const std::string& path, TOpenError& error, const TDeviceCheck& check);
bool ProbeDevice(const std::string& path, int* err);

// Whether path is a tty device the system has a driver entry for (sysRoot/class/tty/NAME/device
// with the same device number): a real serial port, not a virtual console or a pty.
bool IsSerialTty(const std::string& path, const std::string& sysRoot = "/sys");

// The component's text for a refused open of commName: its own " is not Comm device." for a
// node that is no serial port, else the system's text, and the detail line after it.
std::string OpenErrorText(const std::string& commName, const TOpenError& error);

} // namespace comm
