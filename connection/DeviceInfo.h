// What the system knows of a tty device, for a tooltip beside its port name.
#pragma once

#include <string>

// Lines "Driver: ...", "Manufacturer: ...", "Product: ...", "Serial: ..." and "Link: ..." (the
// /dev/serial/by-id link that leads to the device), as far as they are known, joined with "\n";
// empty when nothing is known. devicePath may itself be a link.
std::string DeviceDescription(const std::string& devicePath, const std::string& sysRoot = "/sys",
                              const std::string& byIdDir = "/dev/serial/by-id");
