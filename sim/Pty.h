// The pseudo-terminal the simulator plays the sensor on, and the optional symbolic link to it.
#pragma once

#include "sim/Fd.h"
#include "sim/SlaveUsers.h"

#include <string>

namespace qysim {

// A master (non-blocking) with its slave path, and a slave descriptor of the simulator's own,
// set raw, which keeps the line up while the program under test closes and reopens the port.
struct Pty {
    Fd master;
    Fd slave;
    std::string slavePath;
    SlaveUsers users; // the other opens of the slave
};

// Throws std::runtime_error with the failing call and its error text.
Pty OpenPty();

// Makes path a symbolic link to target. An existing symbolic link is replaced; any other file
// there is left alone and the call throws.
void MakeLink(const std::string& path, const std::string& target);
// Removes path if it is still a symbolic link to target.
void RemoveLink(const std::string& path, const std::string& target);

} // namespace qysim
