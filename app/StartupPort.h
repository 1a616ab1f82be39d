// The start-up probe of the configured port and the text that tells the operator why it
// cannot be used.
#pragma once

#include "comm/DeviceOpen.h"
#include "connection/PortConnection.h"

#include <string>

// The "Transfer error" text for a port the start-up probe refused, followed by the line that
// names the cause where one is known (the console, the program holding the port) and, for a
// serial port the user may not open, what the user needs.
std::string TransferErrorText(const std::string& portName, const TOpenFailure& failure);

// Empty when the port can be opened now; else its "Transfer error" text. devDir and check:
// where the devices, sysfs and /proc are.
std::string ProbeStartupPort(const std::string& portName, const std::string& devDir = "/dev",
                             const comm::TDeviceCheck& check = {});
