// Pseudo-terminal pairs and timing helpers for the serial benchmarks.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace commbench {

using Clock = std::chrono::steady_clock;

// A raw pseudo-terminal pair; the master side is non-blocking.
struct Pty {
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    int Master = -1;
    std::string SlavePath;
};

// Opens the slave side read/write, non-blocking, in raw mode (the plain-loop baselines).
int OpenRawSlave(const Pty& pty);
// Writes all bytes to fd (non-blocking), waiting for room with poll().
void WriteAll(int fd, const char* data, size_t n);
// CPU time of the whole process, in seconds.
double CpuSeconds();
double Median(std::vector<double> values);
double Seconds(Clock::duration d);

} // namespace commbench
