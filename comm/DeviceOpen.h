// Exclusive opening of a serial device node, shared by the component's Open and by the plain
// probes that look whether a port is free.
#pragma once

#include <string>

namespace comm {

// Opens path read/write, non-blocking, without becoming its controlling terminal, close-on-exec,
// and takes a non-blocking exclusive flock on it, so that a second opener (also root) fails as
// "in use" (EBUSY). Returns the descriptor, or -1 with *err set to the errno of the failure.
int OpenDeviceExclusive(const std::string& path, int* err);

// Gives up a descriptor from OpenDeviceExclusive: clears the tty's exclusive flag, then closes.
void CloseDeviceExclusive(int fd);

// Whether path names a character device that can be opened exclusively right now. *err (may be
// null) gets the errno of the failure; ENOTTY when it opened but is not a character device.
// "Character device" means a terminal (isatty), so /dev/null and regular files give ENOTTY.
bool ProbeDevice(const std::string& path, int* err);

} // namespace comm
