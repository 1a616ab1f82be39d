// Serial component figures, each beside a plain POSIX baseline measured in the same run:
//   receive throughput, Write of a 6-byte frame, CPU of an idle open port, Close latency.
// Usage: comm_bench [idle-seconds]   (default 10)
#include "BenchPty.h"

#include "comm/Comm.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace commbench;
using namespace std::chrono_literals;

namespace {

// 33,554,432 bytes, reported as 33.55 MB because the rates divide by 1e6.
constexpr size_t kStreamBytes = 32u << 20;

// The ratio is value over baseline, so above 1 is better for throughput but worse for times. A
// zero baseline prints a ratio of 0 instead of dividing by it.
void PrintRow(const char* what, double value, double baseline, const char* unit,
              const char* target) {
    std::printf("%-40s %10.3f %-5s baseline %10.3f %-5s ratio %6.3f  (%s)\n", what, value, unit,
                baseline, unit, baseline > 0 ? value / baseline : 0.0, target);
}

// Plain loop: poll + read on the slave into one buffer.
double PlainReceiveMBps(const std::vector<char>& data) {
    Pty pty;
    const int fd = OpenRawSlave(pty);
    const auto start = Clock::now();
    // Writing needs its own thread: the terminal buffers far less than the whole stream, so
    // WriteAll would wait forever if this thread had to finish it before reading.
    std::thread writer([&] { WriteAll(pty.Master, data.data(), data.size()); });
    std::vector<char> buf(65536);
    size_t got = 0;
    while (got < data.size()) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, -1);
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n > 0)
            got += size_t(n);
    }
    // Taken before the join, so that ending the writer thread is not counted.
    const double s = Seconds(Clock::now() - start);
    writer.join();
    ::close(fd);
    return double(data.size()) / s / 1e6;
}

double CommReceiveMBps(const std::vector<char>& data) {
    Pty pty;
    TComm comm;
    comm.CommName = pty.SlavePath;
    comm.SetBaudRate(115200);
    comm.SetFlowControls({});
    // The handler adds to this count while the loop below reads it. Relaxed order is enough
    // because no other data is handed over through it.
    std::atomic<size_t> got{0};
    comm.OnCommReceive = [&](TComm*, char*, uint32_t size) {
        got.fetch_add(size, std::memory_order_relaxed);
    };
    comm.Open();
    // The clock starts after Open, so only the transfer is timed, as in the plain loop.
    const auto start = Clock::now();
    std::thread writer([&] { WriteAll(pty.Master, data.data(), data.size()); });
    // The end is noticed up to one sleep late, roughly 100 us, which is about 0.1 % of a run
    // lasting 0.1 s.
    while (got.load(std::memory_order_relaxed) < data.size())
        std::this_thread::sleep_for(100us);
    const double s = Seconds(Clock::now() - start);
    writer.join();
    // Closed explicitly because the handler holds a reference to got, which is declared after comm
    // and so destroyed before it.
    comm.Close();
    return double(data.size()) / s / 1e6;
}

void ReceiveThroughput() {
    std::vector<char> data(kStreamBytes);
    // The i * 7 part repeats every 256 bytes, and i >> 9 shifts it by one every 512: byte 0 is 0
    // and byte 512 is 1. The receivers count bytes and do not compare them.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + (i >> 9));
    // Interleaved rounds, so both see the same machine load.
    std::vector<double> plain, comm;
    for (int round = 0; round < 5; ++round) {
        plain.push_back(PlainReceiveMBps(data));
        comm.push_back(CommReceiveMBps(data));
    }
    PrintRow("receive throughput (median of 5)", Median(comm), Median(plain), "MB/s",
             "target ratio >= 0.9");
}

// Reads and drops what arrives on fd until stop.
void Drain(int fd, const std::atomic<bool>& stop) {
    char buf[65536];
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        // The 10 ms timeout bounds how long a set stop flag goes unnoticed. The inner loop relies
        // on a non-blocking fd, since read must return once the terminal is empty.
        if (::poll(&p, 1, 10) > 0)
            while (::read(fd, buf, sizeof buf) > 0) {
            }
    }
}

void WriteFrame() {
    const char frame[6] = {'a', '1', '2', '3', '4', '\r'};
    constexpr int kRounds = 20000;
    std::vector<double> plain, comm;
    {
        Pty pty;
        const int fd = OpenRawSlave(pty);
        std::atomic<bool> stop{false};
        // Something has to empty the master: the run writes 20,000 frames of 6 bytes, 120,000
        // bytes in all, and a full terminal would put waiting time into the samples.
        std::thread drain([&] { Drain(pty.Master, stop); });
        for (int i = 0; i < kRounds; ++i) {
            const auto t0 = Clock::now();
            WriteAll(fd, frame, sizeof frame);
            plain.push_back(Seconds(Clock::now() - t0) * 1e6);
            // A pause every 64 frames, or 384 bytes, lets the drain thread catch up. It falls
            // outside the timed span.
            if (i % 64 == 0)
                std::this_thread::sleep_for(50us);
        }
        stop = true;
        drain.join();
        ::close(fd);
    }
    {
        Pty pty;
        TComm c;
        c.CommName = pty.SlavePath;
        c.SetBaudRate(19200);
        c.SetFlowControls({});
        c.Open();
        std::atomic<bool> stop{false};
        std::thread drain([&] { Drain(pty.Master, stop); });
        for (int i = 0; i < kRounds; ++i) {
            const auto t0 = Clock::now();
            c.Write(frame, sizeof frame);
            comm.push_back(Seconds(Clock::now() - t0) * 1e6);
            if (i % 64 == 0)
                std::this_thread::sleep_for(50us);
        }
        // The port closes while the drain thread is still reading, so output left in the terminal
        // can still be taken.
        c.Close();
        stop = true;
        drain.join();
    }
    PrintRow("Write of a 6-byte frame (median)", Median(comm), Median(plain), "us",
             "target < 10 us; baseline: plain write(2)");
}

// CpuSeconds covers the whole process, so threads left running by another benchmark would be
// charged to both figures. The same sleep is measured first without a port and then with one open.
void IdleCpu(double seconds) {
    const auto span = std::chrono::duration<double>(seconds);
    double c0 = CpuSeconds();
    std::this_thread::sleep_for(span);
    const double baseline = (CpuSeconds() - c0) * 1e3;

    Pty pty;
    TComm comm;
    comm.CommName = pty.SlavePath;
    comm.SetBaudRate(19200);
    comm.SetFlowControls({});
    comm.OnCommReceive = [](TComm*, char*, uint32_t) {};
    comm.Open();
    // Lets the work of opening settle before the CPU reading is taken, so the span holds idle time
    // only.
    std::this_thread::sleep_for(50ms);
    c0 = CpuSeconds();
    std::this_thread::sleep_for(span);
    const double used = (CpuSeconds() - c0) * 1e3;
    comm.Close();
    char what[64];
    std::snprintf(what, sizeof what, "CPU of an idle open port (%.0f s)", seconds);
    PrintRow(what, used, baseline, "ms", "target < 10 ms over 10 s; baseline: idle process");
}

void CloseLatency() {
    constexpr int kRounds = 40;
    std::vector<double> plain, comm;
    Pty pty;
    for (int i = 0; i < kRounds; ++i) {
        // A plain worker blocked in poll() on the port and an eventfd, woken and joined.
        const int fd = ::open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        const int ev = ::eventfd(0, EFD_CLOEXEC);
        std::thread worker([&] {
            pollfd p[2] = {{fd, POLLIN, 0}, {ev, POLLIN, 0}};
            ::poll(p, 2, -1);
        });
        // Gives the worker time to reach poll. If it is late the wake-up is not lost, because the
        // eventfd stays readable once written.
        std::this_thread::sleep_for(10ms);
        const auto t0 = Clock::now();
        ::eventfd_write(ev, 1);
        worker.join();
        ::close(ev);
        ::close(fd);
        // The sample includes the join and both descriptor closes, to match the work of closing a
        // port with a worker.
        plain.push_back(Seconds(Clock::now() - t0) * 1e3);
    }
    TComm c;
    c.CommName = pty.SlavePath;
    c.SetBaudRate(19200);
    c.SetFlowControls({});
    c.OnCommReceive = [](TComm*, char*, uint32_t) {};
    // One TComm is reopened on the same terminal each round, and only Close is timed; the sleep
    // lets its receive side start waiting first.
    for (int i = 0; i < kRounds; ++i) {
        c.Open();
        std::this_thread::sleep_for(10ms);
        const auto t0 = Clock::now();
        c.Close();
        comm.push_back(Seconds(Clock::now() - t0) * 1e3);
    }
    PrintRow("Close, receive worker waiting (median)", Median(comm), Median(plain), "ms",
             "target < 100 ms; baseline: wake + join a plain poll thread");
}

} // namespace

int main(int argc, char** argv) {
    const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::printf("serial component benchmarks (pseudo-terminals, %u CPUs)\n",
                std::thread::hardware_concurrency());
    ReceiveThroughput();
    WriteFrame();
    CloseLatency();
    // atof gives 0 for text that is not a number, so "abc", "0" and "-3" all fall back to 10
    // seconds.
    IdleCpu(idleSeconds > 0 ? idleSeconds : 10.0);
    return 0;
}
