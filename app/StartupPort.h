// The text that tells the operator why the configured port cannot be used at start-up.
#pragma once

#include "connection/PortConnection.h"

#include <string>

// The "Transfer error" text for a port the start-up probe refused, followed by the line that
// names the cause where one is known (the console, the program holding the port) and, for a
// serial port the user may not open, what the user needs.
std::string TransferErrorText(const std::string& portName, const TOpenFailure& failure);
// The box's caption.
std::string TransferErrorCaption();
