// The start-up probe of the configured port and the text that tells the operator why it
// cannot be used.
#pragma once

#include <string>

// Empty when the port can be opened now; else the "Transfer error" text for it.
std::string ProbeStartupPort(const std::string& portName);
// What the serial component opens for a port name; empty (which fails to open) when the name
// is not a port name at all.
std::string DevicePathOrEmpty(const std::string& portName);
