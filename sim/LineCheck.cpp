/*
 * Collects every way the termios settings depart from what the sensor speaks into one
 * comma-separated text. The simulator asks before handling a frame and on each scheduling pass,
 * and takes an empty result as a line the sensor understands.
 */
#include "sim/LineCheck.h"

namespace qysim {

namespace {

// Baud for a termios speed; 0 for one off this table.
long Baud(speed_t speed) {
    static const struct {
        speed_t speed;
        long baud;
    } table[] = {{B0, 0},          {B50, 50},         {B75, 75},         {B110, 110},
                 {B134, 134},      {B150, 150},       {B200, 200},       {B300, 300},
                 {B600, 600},      {B1200, 1200},     {B1800, 1800},     {B2400, 2400},
                 {B4800, 4800},    {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
                 {B57600, 57600},  {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
                 {B921600, 921600}};
    for (const auto& entry : table)
        if (entry.speed == speed)
            return entry.baud;
    // Kept apart from the 0 that B0 yields, so SpeedText prints "0 baud" for B0 but falls back to
    // words for an unlisted speed.
    return -1;
}

std::string SpeedText(speed_t speed) {
    const long baud = Baud(speed);
    return baud >= 0 ? std::to_string(baud) + " baud" : "an unusual speed";
}

void Add(std::string& problems, const std::string& problem) {
    if (!problems.empty())
        problems += ", ";
    problems += problem;
}

} // namespace

std::string LineSettingsProblem(const termios& settings) {
    std::string problems;
    // The C library keeps one speed for both directions.
    const speed_t speed = cfgetospeed(&settings);
    // The checks accumulate: 9600 baud with CSTOPB set gives "9600 baud, not 19200, 2 stop bits,
    // not 1".
    if (speed != B19200)
        Add(problems, SpeedText(speed) + ", not 19200");
    if (settings.c_cflag & CSTOPB)
        Add(problems, "2 stop bits, not 1");
    if (settings.c_cflag & CRTSCTS)
        Add(problems, "RTS/CTS flow control on");
    if (settings.c_iflag & (IXON | IXOFF))
        Add(problems, "XON/XOFF flow control on");
    return problems;
}

} // namespace qysim
