// CPU of qyxrec recording at the sensor's 100 ms interval, as a share of one core, next to
// baselines from the same run: the floor (bench_recorder_floor: a blocking read() of the
// terminal and one write() per row, the least this job takes) recording a second simulator
// side by side, qysim, which serves qyxrec all the while, and an idle process. The last line is
// the ratio to the floor. QYX_RECORDER_BENCH_SECONDS sets the length (60 by default);
// QYX_RECORDER_BENCH_COMPARE names another qyxrec (an earlier build) that records a third
// simulator in the same run, for a ratio before and after a change.
#include "bench/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Waits for the child and returns the CPU seconds it used (user and system).
double CpuSeconds(pid_t pid, int* status = nullptr) {
    int st = 0;
    struct rusage use {};
    while (::wait4(pid, &st, 0, &use) < 0 && errno == EINTR) {
    }
    if (status)
        *status = st;
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

int CountLines(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return -1;
    int n = 0;
    for (int c; (c = std::fgetc(f)) != EOF;)
        n += c == '\n';
    std::fclose(f);
    return n;
}

} // namespace

int main() {
    const char* env = std::getenv("QYX_RECORDER_BENCH_SECONDS");
    const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 60;
    char folder[] = "/tmp/qyxrec-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string out = std::string(folder) + "/run.csv";

    const std::string floorOut = std::string(folder) + "/floor.csv";

    TChild sim = Spawn({QYSIM_PATH, "--interval-index", "0"}, true);
    const std::string pty = ReadLine(sim.out);
    // The floor's simulator sends at 100 ms from the start: the floor sets nothing.
    TChild floorSim = Spawn({QYSIM_PATH, "--interval-index", "3"}, true);
    const std::string floorPty = ReadLine(floorSim.out);
    if (pty.rfind("/dev/", 0) != 0 || floorPty.rfind("/dev/", 0) != 0) {
        std::fprintf(stderr, "qysim gave no terminal\n");
        return 1;
    }
    const char* compare = std::getenv("QYX_RECORDER_BENCH_COMPARE");
    const std::string otherOut = std::string(folder) + "/other.csv";
    TChild otherSim;
    std::string otherPty;
    if (compare && *compare) {
        otherSim = Spawn({QYSIM_PATH, "--interval-index", "0"}, true);
        otherPty = ReadLine(otherSim.out);
    }
    TChild idle = Spawn({"/bin/sleep", std::to_string(seconds + 2)}, false);
    const auto start = std::chrono::steady_clock::now();
    TChild floor = Spawn({FLOOR_PATH, floorPty, floorOut}, false);
    auto record = [&](const char* program, const std::string& port, const std::string& file) {
        return Spawn({program, "--port", port, "--out", file, "--duration",
                      std::to_string(seconds) + "s", "--interval", "100"},
                     false);
    };
    TChild rec = record(QYXREC_PATH, pty, out);
    TChild other = otherSim.pid > 0 ? record(compare, otherPty, otherOut) : TChild{};
    // The steady state, without the start-up (process start, settings pass) and the end.
    const auto steadyFrom = std::chrono::seconds(5);
    const auto steadyTo = std::chrono::seconds(seconds > 7 ? seconds - 1 : 6);
    std::this_thread::sleep_until(start + steadyFrom);
    const long long rec0 = RunNanoseconds(rec.pid), sim0 = RunNanoseconds(sim.pid),
                    floor0 = RunNanoseconds(floor.pid),
                    other0 = other.pid > 0 ? RunNanoseconds(other.pid) : 0;
    std::this_thread::sleep_until(start + steadyTo);
    const long long rec1 = RunNanoseconds(rec.pid), sim1 = RunNanoseconds(sim.pid),
                    floor1 = RunNanoseconds(floor.pid),
                    other1 = other.pid > 0 ? RunNanoseconds(other.pid) : 0;
    const double steadyNs = double(std::chrono::nanoseconds(steadyTo - steadyFrom).count());
    int status = 0;
    const double recCpu = CpuSeconds(rec.pid, &status);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double otherCpu = other.pid > 0 ? CpuSeconds(other.pid) : 0.0;
    if (otherSim.pid > 0) {
        ::kill(otherSim.pid, SIGTERM);
        CpuSeconds(otherSim.pid);
    }
    // The floor records as long as qyxrec did.
    ::kill(floor.pid, SIGTERM);
    const double floorCpu = CpuSeconds(floor.pid);
    ::kill(floorSim.pid, SIGTERM);
    CpuSeconds(floorSim.pid);
    ::kill(sim.pid, SIGTERM);
    const double simCpu = CpuSeconds(sim.pid);
    ::kill(idle.pid, SIGTERM);
    const double idleCpu = CpuSeconds(idle.pid);
    const int lines = CountLines(out);
    const int floorLines = CountLines(floorOut);
    const int otherLines = other.pid > 0 ? CountLines(otherOut) : 0;
    std::remove(out.c_str());
    std::remove(floorOut.c_str());
    std::remove(otherOut.c_str());
    ::rmdir(folder);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "qyxrec did not end cleanly (status %d)\n", status);
        return 1;
    }

    const double recShare = 100.0 * recCpu / wall;
    const double simShare = 100.0 * simCpu / wall;
    std::printf("qyxrec at 100 ms for %.1f s: %d readings recorded\n", wall, lines - 1);
    std::printf("  qyxrec          %8.3f s CPU  %7.3f %% of a core  (target < 0.2 %%)\n", recCpu,
                recShare);
    std::printf("  qysim baseline  %8.3f s CPU  %7.3f %% of a core\n", simCpu, simShare);
    std::printf("  idle baseline   %8.3f s CPU  %7.3f %% of a core\n", idleCpu,
                100.0 * idleCpu / wall);
    if (simCpu > 0)
        std::printf("  qyxrec / qysim  %8.2f x\n", recCpu / simCpu);
    if (seconds > 7 && rec1 > rec0)
        std::printf("  steady state (%lld s to %lld s): qyxrec %.3f %%, qysim %.3f %% of a core, "
                    "%.2f x\n",
                    (long long)steadyFrom.count(), (long long)steadyTo.count(),
                    100.0 * double(rec1 - rec0) / steadyNs, 100.0 * double(sim1 - sim0) / steadyNs,
                    sim1 > sim0 ? double(rec1 - rec0) / double(sim1 - sim0) : 0.0);
    std::printf("  CPU per reading %8.1f us\n", lines > 1 ? 1e6 * recCpu / (lines - 1) : 0.0);
    std::printf("  floor           %8.3f s CPU  %7.3f %% of a core  (%d rows, %.1f us a row)\n",
                floorCpu, 100.0 * floorCpu / wall, floorLines,
                floorLines > 0 ? 1e6 * floorCpu / floorLines : 0.0);
    if (seconds > 7 && floor1 > floor0)
        std::printf("  steady state: qyxrec / floor %.2f x\n",
                    double(rec1 - rec0) / double(floor1 - floor0));
    if (other.pid > 0 && floorCpu > 0)
        std::printf("  compared: %s  %.3f s CPU (%d readings), its qyxrec/floor: %.2f\n", compare,
                    otherCpu, otherLines - 1, otherCpu / floorCpu);
    // The two builds without their start-up, where a change to the loop shows.
    if (other.pid > 0 && seconds > 7 && floor1 > floor0 && other1 > other0)
        std::printf("  compared, steady state: its qyxrec / floor %.2f x, this one / it %.2f x\n",
                    double(other1 - other0) / double(floor1 - floor0),
                    double(rec1 - rec0) / double(other1 - other0));
    // The whole run, start-up included, against the floor's.
    std::printf("qyxrec/floor: %.2f\n", floorCpu > 0 ? recCpu / floorCpu : 0.0);
    return 0;
}
