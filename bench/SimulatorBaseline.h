// The simulator as the window benches run it (100 ms, readings that each differ from the last
// shown) and what it costs on its own: the baseline a window's processor time is set against.
#pragma once

#include "bench/ProcessCpu.h"
#include "sim/Simulator.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace bench {

inline qysim::Options HundredMsSimOptions() {
    qysim::Options o;
    o.initial.interval = 3; // 100 ms
    return o;
}

inline std::vector<std::string> DistinctReadings() {
    std::vector<std::string> r;
    for (int v = -450; v < 450; ++v)
        r.push_back(std::to_string(v));
    return r;
}

// The simulator alone with a reader that only drains the line: this process's processor time
// over the given seconds.
inline double SimulatorAloneCpu(int seconds) {
    qysim::Simulator sim(HundredMsSimOptions());
    sim.SetReadings(DistinctReadings());
    sim.Start();
    const int fd = ::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios line{}; // the simulator answers only a line set as the sensor speaks it
    ::tcgetattr(fd, &line);
    ::cfmakeraw(&line);
    ::cfsetspeed(&line, B19200);
    ::tcsetattr(fd, TCSANOW, &line);
    const double before = ProcessCpuSeconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buf[4096];
    bool started = false;
    while (std::chrono::steady_clock::now() < end) {
        if (!started)
            started = ::write(fd, "1t\r", 3) == 3;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0 && ::read(fd, buf, sizeof buf) < 0)
            break;
    }
    const double cpu = ProcessCpuSeconds() - before;
    ::close(fd);
    return cpu;
}

} // namespace bench
