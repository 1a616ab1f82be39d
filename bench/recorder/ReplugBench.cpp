// qyxrec through replugs: the simulator's terminal is pulled and plugged in again under the same
// by-id style link, as an adapter would be, while qyxrec records it.
//  - rows lost: data lines the simulator sent against the rows recorded, over all replugs;
//  - back: from the new terminal appearing to the first reading recorded again (the re-probe
//    every 2 s finds it; a device monitor may be quicker where udev runs);
//  - lost: qyxrec's processor time while the port is gone, against the same run recording.
//
//   bench_recorder_replug [replugs] [seconds away]   (defaults 10 and 1.5)
#include "sim/Simulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Nanoseconds the process's threads have run so far.
long long RunNanoseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return 0;
    long long sum = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream f(tasks + "/" + e->d_name + "/schedstat");
        long long ns = 0;
        if (f >> ns)
            sum += ns;
    }
    ::closedir(dir);
    return sum;
}

struct TRows {
    int values = 0; // readings (value or over range)
    int lost = 0;   // "no connection" rows
    bool lastIsValue = false;
    // Readings missing between two rows of the same connection: a gap of more than one and a
    // half intervals counts the readings that fit in it.
    int gaps = 0;
};

// Milliseconds of the day in a row's time ("2026-12-22T14:05:09.123+01:00").
long long DayMs(const std::string& row) {
    if (row.size() < 23)
        return -1;
    return ((std::atoll(row.substr(11, 2).c_str()) * 60 + std::atoll(row.substr(14, 2).c_str())) *
                60 +
            std::atoll(row.substr(17, 2).c_str())) *
               1000 +
           std::atoll(row.substr(20, 3).c_str());
}

TRows CountRows(const std::string& path, int intervalMs = 100) {
    std::ifstream in(path);
    std::string line;
    TRows r;
    std::getline(in, line); // the header
    long long previous = -1;
    while (std::getline(in, line)) {
        const bool gone = line.find(",no connection,") != std::string::npos;
        r.lost += gone;
        r.values += !gone;
        r.lastIsValue = !gone;
        const long long at = DayMs(line);
        if (!gone && previous >= 0 && at >= 0) {
            const long long gap = (at - previous + 86400000) % 86400000;
            if (gap * 2 > intervalMs * 3)
                r.gaps += int((gap + intervalMs / 2) / intervalMs) - 1;
        }
        previous = gone ? -1 : at;
    }
    return r;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    const int replugs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const double awaySeconds = argc > 2 ? std::atof(argv[2]) : 1.5;
    char folder[] = "/tmp/qyxrec-replug-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string link = std::string(folder) + "/usb-QY_Sensor-if00-port0";
    const std::string out = std::string(folder) + "/run.csv";

    qysim::Options o;
    o.initial.interval = 3;
    o.linkPath = link;
    o.reappearAfterMs = int(awaySeconds * 1000);
    qysim::Simulator sim(o);
    sim.Start();

    const pid_t rec = ::fork();
    if (rec == 0) {
        ::execl(QYXREC_PATH, QYXREC_PATH, "--port", link.c_str(), "--out", out.c_str(), nullptr);
        ::_exit(127);
    }
    if (!WaitFor([&] { return CountRows(out).values >= 20; }, 15000)) {
        std::fprintf(stderr, "qyxrec records nothing\n");
        ::kill(rec, SIGKILL);
        return 1;
    }

    std::vector<double> backMs;
    for (int i = 0; i < replugs; ++i) {
        const uint64_t appeared = sim.Appearances();
        const int lostBefore = CountRows(out).lost;
        sim.HangUp();
        if (!WaitFor([&] { return sim.Appearances() > appeared; }, 10000))
            break;
        const auto back = Clock::now();
        if (!WaitFor(
                [&] {
                    const TRows r = CountRows(out);
                    return r.lost > lostBefore && r.lastIsValue;
                },
                10000)) {
            std::fprintf(stderr, "no reading after replug %d\n", i + 1);
            break;
        }
        backMs.push_back(Ms(Clock::now() - back));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }

    // Recording, then gone for 8 s: the processor time of each.
    const long long r0 = RunNanoseconds(rec);
    std::this_thread::sleep_for(std::chrono::seconds(8));
    const long long r1 = RunNanoseconds(rec);
    sim.SetReappearAfterMs(60000);
    const int lostBefore = CountRows(out).lost;
    sim.HangUp();
    WaitFor([&] { return CountRows(out).lost > lostBefore; }, 5000);
    const long long l0 = RunNanoseconds(rec);
    std::this_thread::sleep_for(std::chrono::seconds(8));
    const long long l1 = RunNanoseconds(rec);

    ::kill(rec, SIGTERM);
    int status = 0;
    ::waitpid(rec, &status, 0);
    const uint64_t sent = sim.DataLinesSent();
    sim.Stop();
    const TRows rows = CountRows(out);
    std::remove(out.c_str());
    ::rmdir(folder);

    std::sort(backMs.begin(), backMs.end());
    std::printf("qyxrec through %zu replugs (%.1f s away each) at 100 ms\n", backMs.size(),
                awaySeconds);
    std::printf("  rows: %d readings missing while connected (target 0); %d readings recorded of "
                "%llu data lines sent, the rest sent while the port was away or not yet open "
                "again; %d no-connection rows for %d losses\n",
                rows.gaps, rows.values, (unsigned long long)sent, rows.lost, replugs + 1);
    if (!backMs.empty())
        std::printf("  back: new terminal to the first reading again: median %.0f ms, max %.0f ms"
                    " (target < 3000 ms)\n",
                    backMs[backMs.size() / 2], backMs.back());
    const double recording = double(r1 - r0) / 8e9 * 100.0;
    const double lost = double(l1 - l0) / 8e9 * 100.0;
    std::printf("  lost: %.4f %% of a core while the port is gone, %.4f %% while recording "
                "(%.2f x)\n",
                lost, recording, recording > 0 ? lost / recording : 0.0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
