// Whether the program has set the line as the sensor speaks it: 19200 baud, one stop bit, no
// flow control. A pseudo-terminal always reports 8 data bits without parity, so those two are
// not judged here.
#pragma once

#include <string>
#include <termios.h>

namespace qysim {

// "" when the sensor would understand the line; else why not, e.g. "9600 baud, not 19200".
std::string LineSettingsProblem(const termios& settings);

} // namespace qysim
