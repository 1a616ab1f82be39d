// The sensor over RFC 2217 through ser2net on the loopback against the same sensor on a local
// pty, in the same run:
//  - latency: from the simulator writing a data line to the reading label showing it, the
//    window at the 100 ms interval (p99 over RFC 2217 against the local p99), through ser2net
//    as it comes and with its character delay off (by default it holds what the device sent
//    for the time of two characters, at least 1 ms, to fill its packets);
//  - CPU: this process while the window reads each way (the simulator runs in this process in
//    both; its own share, measured alone, is also taken off), and two qyxrec recording side by
//    side, one on a local pty, one over RFC 2217;
//  - return: from ser2net listening again after a stop to the first reading on the label, and
//    to the first reading in qyxrec's file.
//
//   bench_network [seconds] [returns]   (defaults 60 and 5)
#include "app/Globals.h"
#include "app/MainForm.h"
#include "bench/BenchLoop.h"
#include "bench/ChildProcess.h"
#include "bench/SimulatorBaseline.h"
#include "connection/PortConnection.h"
#include "display/MainDisplay.h"
#include "platform/CommHostQt.h"
#include "sensor/SensorLink.h"
#include "sim/Simulator.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/MainFormParts.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using bench::Percentiles;
using bench::RunFor;
using bench::Summarise;
using nettest::TSer2net;

namespace {

// The window on portName (the simulator's pty, or ser2net in front of it); each reading the
// label shows is matched with the moment its line was written.
struct TBenchWindow {
    std::mutex Lock;
    std::map<std::string, Clock::time_point> SentAt;
    std::map<std::string, Clock::time_point> ShownEarly; // shown before the line was noted
    qysim::Simulator& Sim;
    std::unique_ptr<TMainForm> Form;
    std::vector<double> Latency;
    bool Measuring = false;
    Clock::time_point LastShown{};

    TBenchWindow(qysim::Simulator& sim, const std::string& portName) : Sim(sim) {
        Sim.OnDataLine = nullptr;
        std::ofstream("QyxCnt.ini") << "[RS]\nCH=" << portName << "\n";
        Form = std::make_unique<TMainForm>();
        QObject::connect(Parts(*Form).Display, &TMainDisplay::ReadingShown,
                         [this](const QString& text) { Shown(text); });
        Form->show();
        Form->CreateDialogs();
    }
    ~TBenchWindow() {
        Parts(*Form).Link->BeginClosing();
        Form->close();
        Form.reset();
    }
    void Note(const std::string& line, Clock::time_point t) {
        const long v = std::strtol(line.c_str(), nullptr, 10);
        const std::string text = std::to_string(v * 10) + "V";
        std::lock_guard<std::mutex> g(Lock);
        // The label may show a line before the simulator's thread runs again after writing it.
        auto early = ShownEarly.find(text);
        if (early == ShownEarly.end()) {
            SentAt[text] = t;
            return;
        }
        Matched(early->second, t);
        ShownEarly.erase(early);
    }
    void Shown(const QString& text) {
        const auto now = Clock::now();
        std::lock_guard<std::mutex> g(Lock);
        auto it = SentAt.find(text.toStdString());
        if (it == SentAt.end()) {
            ShownEarly[text.toStdString()] = now;
            return;
        }
        Matched(now, it->second);
        SentAt.erase(it);
    }
    // Under Lock.
    void Matched(Clock::time_point shown, Clock::time_point sent) {
        LastShown = shown;
        if (Measuring)
            Latency.push_back(std::chrono::duration<double, std::milli>(shown - sent).count());
    }
    bool WaitFirstReading(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            {
                std::lock_guard<std::mutex> g(Lock);
                if (LastShown != Clock::time_point{})
                    return true;
            }
            RunFor(10);
        }
        return false;
    }
    // seconds of steady readings: the latencies and this process's CPU.
    std::pair<Percentiles, double> Steady(int seconds) {
        RunFor(2000); // the first readings settle
        Latency.clear();
        Measuring = true;
        const double before = ProcessCpuSeconds();
        RunFor(seconds * 1000);
        const double cpu = ProcessCpuSeconds() - before;
        Measuring = false;
        return {Summarise(Latency), cpu};
    }
};

// qyxrec recording port into out, its stderr to /dev/null.
pid_t StartRecorder(const std::string& port, const std::string& out) {
    return Spawn({QYXREC_PATH, "--port", port, "--out", out, "--interval", "100"}, false,
                 "/dev/null")
        .pid;
}

// Ends it (SIGTERM); true when it ended with status 0.
bool StopRecorder(pid_t pid, const char* what) {
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0)
        RunFor(50);
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!clean)
        std::fprintf(stderr, "qyxrec %s ended with status %d\n", what, status);
    return clean;
}

// The bytes of path from offset on.
std::string ReadFrom(const std::string& path, std::streamoff offset) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::streamoff FileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? std::streamoff(in.tellg()) : 0;
}

void PrintLatency(const char* what, const Percentiles& p) {
    std::printf("  %-26s %5zu readings: median %6.2f ms, p99 %6.2f ms, max %6.2f ms\n", what,
                p.count, p.median, p.p99, p.max);
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    const int returns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QApplication app(argc, argv);
    bench::PrintBoxesToStderr();
    if (nettest::Ser2netProgram().empty()) {
        std::fprintf(stderr, "ser2net is not installed (scripts/bench installs it)\n");
        return 1;
    }
    const QString dir = QDir::tempPath() + "/qyx-network-bench";
    QDir().mkpath(dir);
    QDir::setCurrent(dir);
    TCommHostQt host;
    WindowCaption = " QYX Control Ver 1.11 (1)";

    std::printf("the simulator alone for %d s ...\n", seconds);
    std::fflush(stdout);
    const double simCpu = bench::SimulatorAloneCpu(seconds);

    qysim::Simulator sim(bench::HundredMsSimOptions());
    sim.SetReadings(bench::DistinctReadings());
    sim.Start();
    TSer2net server({{true, sim.SlavePath(), "9600n82"}});
    TSer2net prompt({{true, sim.SlavePath(), "9600n82", {"chardelay: false"}}});
    std::string why;
    if (!server.Start(&why) || !prompt.Start(&why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }

    std::pair<Percentiles, double> local, remote, remotePrompt;
    std::printf("the window on the local pty for %d s ...\n", seconds);
    std::fflush(stdout);
    {
        TBenchWindow w(sim, sim.SlavePath());
        sim.OnDataLine = [&w](const std::string& l, Clock::time_point t) { w.Note(l, t); };
        if (!w.WaitFirstReading(10000))
            std::fprintf(stderr, "no reading on the local pty\n");
        local = w.Steady(seconds);
        sim.OnDataLine = nullptr;
    }
    std::printf("the window over RFC 2217 through ser2net without its character delay for %d s "
                "...\n",
                seconds);
    std::fflush(stdout);
    {
        TBenchWindow w(sim, prompt.Name(0));
        sim.OnDataLine = [&w](const std::string& l, Clock::time_point t) { w.Note(l, t); };
        if (!w.WaitFirstReading(10000))
            std::fprintf(stderr, "no reading over RFC 2217\n");
        remotePrompt = w.Steady(seconds);
        sim.OnDataLine = nullptr;
    }
    prompt.Stop();
    std::printf("the window over RFC 2217 through ser2net for %d s ...\n", seconds);
    std::fflush(stdout);
    std::vector<double> backMs;
    {
        TBenchWindow w(sim, server.Name(0));
        sim.OnDataLine = [&w](const std::string& l, Clock::time_point t) { w.Note(l, t); };
        if (!w.WaitFirstReading(10000))
            std::fprintf(stderr, "no reading over RFC 2217\n");
        remote = w.Steady(seconds);

        std::printf("ser2net stopped and started again, %d times ...\n", returns);
        std::fflush(stdout);
        for (int i = 0; i < returns; ++i) {
            server.Stop();
            const auto lostBy = Clock::now() + std::chrono::seconds(20);
            while (Parts(*w.Form).Connection->State() != TConnectionState::Lost &&
                   Clock::now() < lostBy)
                RunFor(10);
            // Away for a while, at a different point of the 2 s re-try each time.
            RunFor(1000 + 370 * i);
            if (!server.Start(&why)) {
                std::fprintf(stderr, "%s\n", why.c_str());
                return 1;
            }
            const auto back = Clock::now();
            {
                std::lock_guard<std::mutex> g(w.Lock);
                w.LastShown = Clock::time_point{};
            }
            const auto end = back + std::chrono::seconds(15);
            Clock::time_point shown{};
            while (Clock::now() < end) {
                {
                    std::lock_guard<std::mutex> g(w.Lock);
                    shown = w.LastShown;
                }
                if (shown != Clock::time_point{})
                    break;
                RunFor(5);
            }
            backMs.push_back(shown == Clock::time_point{}
                                 ? -1
                                 : std::chrono::duration<double, std::milli>(shown - back).count());
        }
        sim.OnDataLine = nullptr;
    }

    std::printf("qyxrec on a local pty and over RFC 2217, side by side for %d s ...\n", seconds);
    std::fflush(stdout);
    // Side by side, each on a simulator of its own, so the machine's load weighs on both alike.
    qysim::Simulator localSim(bench::HundredMsSimOptions());
    localSim.SetReadings(bench::DistinctReadings());
    localSim.Start();
    // Both into a file, as a recording goes (the file's sync once a second included).
    const std::string localOut = dir.toStdString() + "/local.csv";
    const std::string remoteOut = dir.toStdString() + "/remote.csv";
    std::remove(localOut.c_str());
    std::remove(remoteOut.c_str());
    const pid_t localRec = StartRecorder(localSim.SlavePath(), localOut);
    const pid_t remoteRec = StartRecorder(server.Name(0), remoteOut);
    RunFor(5000); // their start-up is not counted
    const long long localBefore = RunNanoseconds(localRec);
    const long long remoteBefore = RunNanoseconds(remoteRec);
    RunFor(seconds * 1000);
    const double recLocal = double(RunNanoseconds(localRec) - localBefore) / 1e9;
    const double recRemote = double(RunNanoseconds(remoteRec) - remoteBefore) / 1e9;
    const bool recordersRan = StopRecorder(localRec, "on the local pty") && localBefore >= 0;

    std::printf("ser2net stopped and started again under qyxrec, %d times ...\n", returns);
    std::fflush(stdout);
    std::vector<double> recBackMs;
    for (int i = 0; i < returns; ++i) {
        server.Stop();
        // Its row of the lost connection.
        const auto lostBy = Clock::now() + std::chrono::seconds(20);
        std::streamoff from = 0;
        while (Clock::now() < lostBy) {
            const std::string tail = ReadFrom(remoteOut, from);
            const auto at = tail.find(",no connection,");
            if (at != std::string::npos) {
                from += std::streamoff(tail.find('\n', at) + 1);
                break;
            }
            RunFor(10);
        }
        RunFor(1000 + 370 * i);
        if (!server.Start(&why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        const auto back = Clock::now();
        from = std::max(from, FileSize(remoteOut));
        double ms = -1;
        while (Clock::now() - back < std::chrono::seconds(15)) {
            if (ReadFrom(remoteOut, from).find(",value,") != std::string::npos) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - back).count();
                break;
            }
            RunFor(5);
        }
        recBackMs.push_back(ms);
    }
    const bool remoteRan = StopRecorder(remoteRec, "over RFC 2217") && remoteBefore >= 0;
    server.Stop();

    std::printf("\nreading -> label latency at the 100 ms interval:\n");
    PrintLatency("local pty (baseline)", local.first);
    PrintLatency("RFC 2217 via ser2net", remote.first);
    PrintLatency("the same, no chardelay", remotePrompt.first);
    std::printf("  p99 over RFC 2217 - p99 local = %+.2f ms; with ser2net's character delay off "
                "%+.2f ms (target: at most +5 ms)\n",
                remote.first.p99 - local.first.p99, remotePrompt.first.p99 - local.first.p99);
    std::printf("\nCPU, share of one core:\n");
    std::printf("  simulator alone            %6.3f %%\n", 100 * simCpu / seconds);
    std::printf("  window + simulator, local  %6.3f %%   over RFC 2217 %6.3f %%   ratio %.2f"
                "   (no chardelay %6.3f %%, ratio %.2f)\n",
                100 * local.second / seconds, 100 * remote.second / seconds,
                remote.second / local.second, 100 * remotePrompt.second / seconds,
                remotePrompt.second / local.second);
    const double localOwn = std::max(1e-9, local.second - simCpu);
    const double remoteOwn = std::max(1e-9, remote.second - simCpu);
    std::printf("  window alone (simulator's share taken off): local %6.3f %%, RFC 2217 "
                "%6.3f %%, ratio %.2f (target: at most 1.2)\n",
                100 * localOwn / seconds, 100 * remoteOwn / seconds, remoteOwn / localOwn);
    if (recordersRan && remoteRan)
        std::printf("  qyxrec, side by side: local %6.3f %%, RFC 2217 %6.3f %%, ratio %.2f "
                    "(target: at most 1.2)\n",
                    100 * recLocal / seconds, 100 * recRemote / seconds, recRemote / recLocal);
    std::printf("\nfrom ser2net listening again to the first reading on the label:\n ");
    for (double ms : backMs)
        std::printf(" %.0f ms", ms);
    const Percentiles b = Summarise(backMs);
    std::printf("\n  median %.0f ms, max %.0f ms (target: under 3000 ms; the re-try runs every "
                "2000 ms)\n",
                b.median, b.max);
    std::printf("from ser2net listening again to qyxrec's first reading in its file:\n ");
    for (double ms : recBackMs)
        std::printf(" %.0f ms", ms);
    const Percentiles r = Summarise(recBackMs);
    std::printf("\n  median %.0f ms, max %.0f ms (target: under 3000 ms)\n", r.median, r.max);
    return 0;
}
