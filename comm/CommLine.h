// Line settings of the serial component on termios.
#pragma once

#include "comm/CommTypes.h"

#include <cstdint>
#include <termios.h>

namespace comm {

struct TLineSettings {
    uint32_t BaudRate;
    TCommByteSize ByteSize;
    TCommParity Parity;
    TCommStopBits StopBits;
    TCommFlowControls FlowControls;
};

// The termios speed for a rate in bits per second; false when termios has none.
bool SpeedForBaud(uint32_t bps, speed_t* speed);

// The termios a port with the settings `current` gets: raw binary mode plus the settings. False
// for a setting without termios counterpart (1.5 stop bits, DTR/DSR handshake, 4 data bits, a
// rate without speed).
bool MakeLineTermios(const termios& current, const TLineSettings& settings, termios* out);

// Puts the port into raw binary mode with the given settings. Returns 0, or the errno of the
// failure; a setting without termios counterpart (1.5 stop bits, DTR/DSR handshake, 4 data bits,
// a rate without speed) or one the driver did not take gives EINVAL. On failure the port keeps
// the settings it had.
int ApplyLineSettings(int fd, const TLineSettings& settings);

// Reads the port's settings and writes them back unchanged. Returns 0 or the errno.
int ReapplyLineSettings(int fd);

} // namespace comm
