// The start-up probe of the configured port and the text that tells the operator why it
// cannot be used.
#pragma once

#include "comm/DeviceOpen.h"

#include <string>

// Empty when the port can be opened now; else the "Transfer error" text for it, followed by the
// line that names the cause where one is known (the console, the program holding the port) and,
// for a serial port the user may not open, what the user needs. devDir and check: where the
// devices, sysfs and /proc are.
std::string ProbeStartupPort(const std::string& portName, const std::string& devDir = "/dev",
                             const comm::TDeviceCheck& check = {});
// What the serial component opens for a port name; empty (which fails to open) when the name
// is not a port name at all.
std::string DevicePathOrEmpty(const std::string& portName, const std::string& devDir = "/dev");
