// From the moment the simulator writes a data line to the moment the reading label shows it,
// with the simulator at the 100 ms interval: latency percentiles, the largest backlog of the
// working receive text, and the program's processor time against a baseline run of the
// simulator with a plain reader in the same process.
//
//   bench_reading_latency [seconds]   (default 60)
#include "app/Globals.h"
#include "app/MainForm.h"
#include "platform/CommHostQt.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "sensor/MainDisplay.h"
#include "sensor/SensorLink.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

qysim::Options SimOptions() {
    qysim::Options o;
    o.initial.interval = 3; // 100 ms
    return o;
}

std::vector<std::string> DistinctReadings() {
    std::vector<std::string> r;
    for (int v = -450; v < 450; ++v)
        r.push_back(std::to_string(v));
    return r;
}

// The simulator alone with a reader that only drains the line: what the simulator costs.
double BaselineCpu(int seconds) {
    qysim::Simulator sim(SimOptions());
    sim.SetReadings(DistinctReadings());
    sim.Start();
    const int fd = open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios line{}; // the simulator answers only a line set as the sensor speaks it
    tcgetattr(fd, &line);
    cfmakeraw(&line);
    cfsetspeed(&line, B19200);
    tcsetattr(fd, TCSANOW, &line);
    const double before = ProcessCpuSeconds();
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    char buf[4096];
    bool started = false;
    while (Clock::now() < end) {
        if (!started) {
            if (write(fd, "1t\r", 3) == 3)
                started = true;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0 && read(fd, buf, sizeof buf) < 0)
            break;
    }
    const double cpu = ProcessCpuSeconds() - before;
    close(fd);
    return cpu;
}
} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    QApplication app(argc, argv);
    SetMessageBoxHook([](const TMessageRequest& r) {
        std::fprintf(stderr, "box: %s\n", r.Text.toLocal8Bit().constData());
        return TMsgResult::Ok;
    });

    std::printf("baseline: simulator with a plain reader for %d s ...\n", seconds);
    std::fflush(stdout);
    const double baselineCpu = BaselineCpu(seconds);

    const QString dir = QDir::tempPath() + "/qyx-latency-bench";
    QDir().mkpath(dir);
    QDir::setCurrent(dir);

    std::mutex lock;
    std::map<std::string, Clock::time_point> sentAt; // "1230V" -> when its line was written
    qysim::Simulator sim(SimOptions());
    sim.SetReadings(DistinctReadings());
    sim.OnDataLine = [&](const std::string& line, Clock::time_point t) {
        const long v = std::strtol(line.c_str(), nullptr, 10);
        std::lock_guard<std::mutex> g(lock);
        sentAt[std::to_string(v * 10) + "V"] = t;
    };
    sim.Start();
    std::ofstream(dir.toStdString() + "/QyxCnt.ini") << "[RS]\nCH=" << sim.SlavePath() << "\n";

    TCommHostQt host;
    WindowCaption = " QYX Control Ver 1.11 (1)";
    TMainForm form;
    form.show();
    form.CreateDialogs();

    std::vector<double> latencyMs;
    size_t maxBacklog = 0;
    std::vector<size_t> backlogPerWindow;
    double cpuBefore = 0;
    bool measuring = false;
    QObject::connect(form.Display, &TMainDisplay::ReadingShown, [&](const QString& text) {
        if (!measuring)
            return;
        const auto now = Clock::now();
        std::lock_guard<std::mutex> g(lock);
        auto it = sentAt.find(text.toStdString());
        if (it != sentAt.end()) {
            latencyMs.push_back(
                std::chrono::duration<double, std::milli>(now - it->second).count());
            sentAt.erase(it);
        }
    });
    // Warm up until the settings pass is through, then measure.
    QTimer warm;
    QObject::connect(&warm, &QTimer::timeout, [&] {
        if (form.Timer2->Tag != 0 && !measuring) {
            measuring = true;
            cpuBefore = ProcessCpuSeconds();
            form.Link->TakeMaxBacklog();
            QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
        }
    });
    warm.start(50);
    QTimer backlog;
    QObject::connect(&backlog, &QTimer::timeout, [&] {
        if (!measuring)
            return;
        const size_t b = form.Link->TakeMaxBacklog();
        backlogPerWindow.push_back(b);
        maxBacklog = std::max(maxBacklog, b);
    });
    backlog.start(seconds * 100); // ten windows over the run
    app.exec();
    const double programCpu = ProcessCpuSeconds() - cpuBefore;
    form.Link->FWaitState = WaitClosing;
    form.close();

    std::sort(latencyMs.begin(), latencyMs.end());
    auto pct = [&](double p) {
        return latencyMs.empty() ? 0.0 : latencyMs[size_t(p * double(latencyMs.size() - 1))];
    };
    std::printf("readings shown: %zu in %d s (data lines every 100 ms)\n", latencyMs.size(),
                seconds);
    std::printf("latency line written -> label: median %.1f ms, p99 %.1f ms, max %.1f ms "
                "(design bound 190 ms: p99/bound = %.2f)\n",
                pct(0.5), pct(0.99), latencyMs.empty() ? 0.0 : latencyMs.back(), pct(0.99) / 190.0);
    std::printf("largest receive backlog: %zu bytes; per tenth of the run:", maxBacklog);
    for (size_t b : backlogPerWindow)
        std::printf(" %zu", b);
    std::printf("\n");
    const double extra = programCpu - baselineCpu;
    std::printf(
        "cpu: program+simulator %.3f s, simulator baseline %.3f s, program %.3f s = %.2f %% "
        "of one core (ratio to baseline %.2f)\n",
        programCpu, baselineCpu, extra, 100.0 * extra / seconds,
        baselineCpu > 0 ? programCpu / baselineCpu : 0.0);
    return 0;
}
