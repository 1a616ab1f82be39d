// The program's end of the simulator's pseudo-terminal, opened as the program opens its port
// (raw termios at 19200 baud, 8N1, no flow control, non-blocking), with reads that give up at a
// deadline.
#pragma once

#include <termios.h>

#include "sim/Simulator.h"

#include <memory>
#include <optional>
#include <string>

class TSlaveLine {
public:
    explicit TSlaveLine(const std::string& path);
    ~TSlaveLine();
    TSlaveLine(const TSlaveLine&) = delete;
    TSlaveLine& operator=(const TSlaveLine&) = delete;

    // Sets the line raw at this speed with the given extra control and input flags
    // (CSTOPB, CRTSCTS; IXON, IXOFF), as a program might set its port.
    void SetLine(speed_t speed, tcflag_t cflags = 0, tcflag_t iflags = 0);
    void Send(const std::string& bytes);
    // The next line, its CR LF included; nullopt when none is complete within timeoutMs.
    std::optional<std::string> ReadLine(int timeoutMs = 5000);
    // Whatever arrives within timeoutMs (stops early once `enough` bytes are in); `reads` counts
    // the read() calls that returned data.
    std::string ReadFor(int timeoutMs, size_t enough = SIZE_MAX, int* reads = nullptr);
    // True once the line is hung up: POLLHUP, or a read failing with EIO.
    bool WaitHangup(int timeoutMs);

private:
    int FFd = -1;
    std::string FBuffer;
};

// "-123\r\n" and the like: an optional '-', digits, CR LF.
bool IsDataLine(const std::string& line);

// A simulator on its pty with the test's end of the line open.
class TSimLine {
public:
    explicit TSimLine(qysim::Options options);
    qysim::Simulator& Sim() { return *FSim; }
    TSlaveLine& Line() { return *FLine; }
    // Sends a frame and returns the next line that is not a data line ("" when none comes).
    std::string Ask(const std::string& frame, int timeoutMs = 5000);

private:
    std::unique_ptr<qysim::Simulator> FSim;
    std::unique_ptr<TSlaveLine> FLine;
};

// A gtest parameter name made of the letters and digits of text, '-' as "m", CR, LF and blank
// spelled out, other control bytes in hex ("-125b\r" -> "m125bCR", "\x03d\r" -> "x03dCR").
std::string CaseName(const std::string& text, size_t index);

// Options with data output off, so only answers come back.
qysim::Options QuietOptions();
