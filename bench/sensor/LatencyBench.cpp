// From the moment the simulator writes a data line to the moment the reading label shows it,
// with the simulator at the 100 ms interval, twice in one run: first with received text handed
// to the reader only at the hand-off timer's ticks (the baseline), then as the window runs, with
// the hand-off also as soon as bytes arrive. For each: the time from the window's start to its
// first reading, latency percentiles and the hand-offs per reading. Then, for the window as it
// runs: the largest backlog of the working receive text, and the program's processor time
// against two baselines of the same run (the simulator with a plain reader; a minimal widget
// program setting one label's text 10 times a second); the cost of recording; the age of the
// shown reading after a modal pause inside the reading wait, and under a sensor sending 20
// lines a second.
//
//   bench_reading_latency [seconds] [pause seconds]   (defaults 60 and 30)
#include "app/Globals.h"
#include "app/MainForm.h"
#include "bench/BenchLoop.h"
#include "bench/SimulatorBaseline.h"
#include "display/MainDisplay.h"
#include "platform/CommHostQt.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "recording/RecordingMenu.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "sim/Simulator.h"
#include "tests/support/MainFormParts.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using bench::Percentiles;
using bench::RunFor;
using bench::Summarise;

namespace {
// A minimal Qt Widgets program: one label whose text changes 10 times a second.
double LabelBaselineCpu(int seconds) {
    QLabel label;
    label.resize(268, 57);
    label.show();
    int n = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { label.setText(QString::number(++n) + "V"); });
    tick.start(100);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const double before = ProcessCpuSeconds();
    loop.exec();
    return ProcessCpuSeconds() - before;
}

void Print(const char* what, const Percentiles& p) {
    std::printf("%s: %zu readings, median %.1f ms, p99 %.1f ms, max %.1f ms (p99 / 200 ms "
                "target = %.2f)\n",
                what, p.count, p.median, p.p99, p.max, p.p99 / 200.0);
}

// A modal loop of ms milliseconds opened inside the reading pass's wait, as a box would be;
// returns when it has ended.
void PauseInsideTheWait(TMainForm& form, int ms) {
    bool done = false;
    auto tryNow = std::make_shared<std::function<void()>>();
    *tryNow = [&form, &done, ms, tryNow] {
        if (!Parts(form).Link->Waiting()) {
            QTimer::singleShot(1, &form, *tryNow);
            return;
        }
        RunFor(ms);
        done = true;
        *tryNow = nullptr;
    };
    QTimer::singleShot(0, &form, *tryNow);
    while (!done)
        RunFor(10);
}

// The window over one measured stretch, from the settings pass's end. The reading pass takes
// the newest line at each tick of the polling timer (90 ms, its period counted from the end of
// a tick), so after the start the ticks catch up with the sensor's 100 ms lines by about 10 ms
// a reading: those first readings are kept apart from the steady ones.
constexpr int CatchUpMs = 2000;

struct TSteadyRun {
    double firstReadingMs = 0; // from the window's construction to its first reading shown
    Percentiles catchUp;       // line written -> label in the CatchUpMs after the first reading
    Percentiles latency;       // line written -> label from then on
    double cpu = 0;            // program and simulator
    size_t maxBacklog = 0;
    std::vector<size_t> backlogPerWindow;
    TSensorLink::THandOffCounts handOffs;
};

void PrintSteady(const char* what, const TSteadyRun& r) {
    const double n = r.latency.count ? double(r.latency.count) : 1.0;
    std::printf("%s: start -> first reading %.0f ms; line written -> label in the first %d ms "
                "median %.1f ms, max %.1f ms over %zu readings, then median %.1f ms, p99 %.1f "
                "ms, max %.1f ms over %zu readings; per reading %.2f wake-ups from the receive "
                "worker, %.2f takes of the pending text, %.2f of them with text\n",
                what, r.firstReadingMs, CatchUpMs, r.catchUp.median, r.catchUp.max, r.catchUp.count,
                r.latency.median, r.latency.p99, r.latency.max, r.latency.count,
                double(r.handOffs.notices) / n, double(r.handOffs.takes) / n,
                double(r.handOffs.moves) / n);
}

// The simulator at the 100 ms interval and the real main window on it; each reading the label
// shows is matched with the moment its line was written.
struct TBenchWindow {
    std::mutex Lock;
    std::map<std::string, Clock::time_point> SentAt; // "1230V" -> when its line was written
    std::unique_ptr<qysim::Simulator> Sim;
    std::unique_ptr<TMainForm> Form;
    Clock::time_point Started;
    double FirstReadingMs = 0;
    std::vector<double> Latency;
    bool Measuring = false;
    std::vector<double>* Ages = nullptr; // the later phases' age of each shown reading

    // handOffOnArrival false: received text reaches the reader at the hand-off timer's ticks
    // alone.
    TBenchWindow(const QString& dir, bool handOffOnArrival) {
        Sim = std::make_unique<qysim::Simulator>(bench::HundredMsSimOptions());
        Sim->SetReadings(bench::DistinctReadings());
        Sim->OnDataLine = [this](const std::string& line, Clock::time_point t) {
            const long v = std::strtol(line.c_str(), nullptr, 10);
            std::lock_guard<std::mutex> g(Lock);
            SentAt[std::to_string(v * 10) + "V"] = t;
        };
        Sim->Start();
        std::ofstream(dir.toStdString() + "/QyxCnt.ini") << "[RS]\nCH=" << Sim->SlavePath() << "\n";
        Started = Clock::now();
        Form = std::make_unique<TMainForm>();
        Parts(*Form).Link->SetNotifyOnPending(handOffOnArrival);
        QObject::connect(Parts(*Form).Display, &TMainDisplay::ReadingShown,
                         [this](const QString& text) { Shown(text); });
        Form->show();
        Form->CreateDialogs();
    }
    ~TBenchWindow() {
        Form.reset();
        Sim.reset();
    }
    void Close() {
        Parts(*Form).Link->BeginClosing();
        Form->close();
    }

    void Shown(const QString& text) {
        const auto now = Clock::now();
        std::lock_guard<std::mutex> g(Lock);
        auto it = SentAt.find(text.toStdString());
        if (it == SentAt.end())
            return;
        if (FirstReadingMs == 0)
            FirstReadingMs = std::chrono::duration<double, std::milli>(now - Started).count();
        if (Measuring || Ages) {
            const double age = std::chrono::duration<double, std::milli>(now - it->second).count();
            (Ages ? *Ages : Latency).push_back(age);
        }
        SentAt.erase(it);
    }

    // From the first reading on, seconds of steady readings.
    TSteadyRun Steady(int seconds) {
        while (FirstReadingMs == 0 || !Parts(*Form).Polling->SettingsRead())
            RunFor(10);
        TSteadyRun r;
        r.firstReadingMs = FirstReadingMs;
        Latency.clear();
        Measuring = true;
        RunFor(CatchUpMs);
        r.catchUp = Summarise(Latency);
        Parts(*Form).Link->TakeMaxBacklog();
        Parts(*Form).Link->TakeHandOffCounts();
        Latency.clear();
        Measuring = true;
        const double cpuBefore = ProcessCpuSeconds();
        QTimer backlog;
        QObject::connect(&backlog, &QTimer::timeout, [&] {
            const size_t b = Parts(*Form).Link->TakeMaxBacklog();
            r.backlogPerWindow.push_back(b);
            r.maxBacklog = std::max(r.maxBacklog, b);
        });
        backlog.start(seconds * 100); // ten windows over the run
        RunFor(seconds * 1000);
        backlog.stop();
        r.cpu = ProcessCpuSeconds() - cpuBefore;
        Measuring = false;
        r.handOffs = Parts(*Form).Link->TakeHandOffCounts();
        r.latency = Summarise(Latency);
        return r;
    }
};
} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    const int pauseSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    QApplication app(argc, argv);
    bench::PrintBoxesToStderr();

    std::printf("baseline: simulator with a plain reader for %d s ...\n", seconds);
    std::fflush(stdout);
    const double baselineCpu = bench::SimulatorAloneCpu(seconds);
    std::printf("baseline: one label set 10 times a second for %d s ...\n", seconds);
    std::fflush(stdout);
    const double labelCpu = LabelBaselineCpu(seconds);

    const QString dir = QDir::tempPath() + "/qyx-latency-bench";
    QDir().mkpath(dir);
    QDir::setCurrent(dir);
    TCommHostQt host;
    WindowCaption = " QYX Control Ver 1.11 (1)";

    std::printf("baseline: the window with the periodic hand-off alone for %d s ...\n", seconds);
    std::fflush(stdout);
    TSteadyRun periodic;
    {
        TBenchWindow bw(dir, false);
        periodic = bw.Steady(seconds);
        bw.Close();
    }
    std::printf("the window with the hand-off as bytes arrive for %d s ...\n", seconds);
    std::fflush(stdout);
    TBenchWindow bw(dir, true);
    const TSteadyRun steadyRun = bw.Steady(seconds);
    TMainForm& form = *bw.Form;
    qysim::Simulator& sim = *bw.Sim;
    std::mutex& lock = bw.Lock;
    auto& sentAt = bw.SentAt;
    const double programCpu = steadyRun.cpu;

    // The same steady run with every reading recorded to a CSV file, against the run above.
    std::printf("recording: every reading into a CSV file for %d s ...\n", seconds);
    const QString csv = dir + "/bench-recording.csv";
    Parts(form).Recording->AskFile = [&](QWidget*, const QString&) { return csv; };
    Parts(form).Recording->RecordClick();
    const double recordingBefore = ProcessCpuSeconds();
    {
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double recordingCpu = ProcessCpuSeconds() - recordingBefore;
    Parts(form).Recording->StopClick();
    const qint64 recordedBytes = QFileInfo(csv).size();

    // A box left open inside the reading wait, then OK: the age of each shown reading from one
    // second after it closed.
    std::printf("pause: a modal loop of %d s inside the reading wait ...\n", pauseSeconds);
    std::fflush(stdout);
    PauseInsideTheWait(form, pauseSeconds * 1000);
    Parts(form).Link->TakeMaxBacklog();
    RunFor(1000);
    std::vector<double> afterPause;
    bw.Ages = &afterPause;
    RunFor(10000);
    bw.Ages = nullptr;
    const size_t pauseBacklog = Parts(form).Link->TakeMaxBacklog();

    // A sensor twice as fast as the fastest interval: the simulator's 10 lines a second plus
    // as many again put on the line between them.
    std::printf("stress: 20 lines a second for %d s ...\n", seconds);
    std::fflush(stdout);
    int extra = 0;
    QTimer inject;
    QObject::connect(&inject, &QTimer::timeout, [&] {
        const int v = 460 + extra++ % 500;
        {
            std::lock_guard<std::mutex> g(lock);
            sentAt[std::to_string(v * 10) + "V"] = Clock::now();
        }
        sim.Inject(std::to_string(v) + "\r\n");
    });
    inject.start(100);
    RunFor(1000);
    Parts(form).Link->TakeMaxBacklog();
    std::vector<double> fast;
    bw.Ages = &fast;
    RunFor(seconds * 1000);
    bw.Ages = nullptr;
    inject.stop();
    const size_t fastBacklog = Parts(form).Link->TakeMaxBacklog();
    const uint64_t linesSent = sim.DataLinesSent();

    bw.Close();

    const Percentiles steady = steadyRun.latency;
    const size_t maxBacklog = steadyRun.maxBacklog;
    const std::vector<size_t>& backlogPerWindow = steadyRun.backlogPerWindow;
    std::printf("readings shown: %zu in %d s (data lines every 100 ms)\n", steady.count, seconds);
    std::printf("latency line written -> label: median %.1f ms, p99 %.1f ms, max %.1f ms "
                "(design bound 190 ms: p99/bound = %.2f)\n",
                steady.median, steady.p99, steady.max, steady.p99 / 190.0);
    Print("age of the shown reading from 1 s after a pause", Summarise(afterPause));
    std::printf("  largest receive backlog from the end of the pause: %zu bytes\n", pauseBacklog);
    Print("age of the shown reading at 20 lines/s", Summarise(fast));
    std::printf("  largest receive backlog: %zu bytes; simulator lines %llu + injected %d\n",
                fastBacklog, static_cast<unsigned long long>(linesSent), extra);
    std::printf("largest receive backlog: %zu bytes; per tenth of the run:", maxBacklog);
    for (size_t b : backlogPerWindow)
        std::printf(" %zu", b);
    std::printf("\n");
    const double own = programCpu - baselineCpu;
    std::printf(
        "cpu: program+simulator %.3f s, simulator baseline %.3f s, program %.3f s = %.2f %% "
        "of one core (ratio to baseline %.2f)\n",
        programCpu, baselineCpu, own, 100.0 * own / seconds,
        baselineCpu > 0 ? programCpu / baselineCpu : 0.0);
    std::printf("cpu: program %.3f s against one label set 10 times a second %.3f s: ratio %.2f "
                "(target <= 1.5)\n",
                own, labelCpu, labelCpu > 0 ? own / labelCpu : 0.0);
    const double recordingOwn = recordingCpu - baselineCpu;
    std::printf("cpu with recording on: program %.3f s = %.2f %% of one core (target < 1 %%), "
                "against the same run without recording %.3f s: ratio %.2f; %lld bytes of CSV\n",
                recordingOwn, 100.0 * recordingOwn / seconds, own,
                own > 0 ? recordingOwn / own : 0.0, static_cast<long long>(recordedBytes));

    // The hand-off as bytes arrive against the periodic one, both of this run.
    PrintSteady("periodic hand-off alone", periodic);
    PrintSteady("hand-off as bytes arrive", steadyRun);
    const double periodicOwn = periodic.cpu - baselineCpu;
    std::printf("cpu: program %.3f s with the hand-off as bytes arrive against %.3f s with the "
                "periodic one alone: ratio %.2f\n",
                own, periodicOwn, periodicOwn > 0 ? own / periodicOwn : 0.0);
    std::printf("start -> first reading: %.0f ms against %.0f ms periodic: ratio %.2f "
                "(target <= 300 ms: %.2f)\n",
                steadyRun.firstReadingMs, periodic.firstReadingMs,
                periodic.firstReadingMs > 0 ? steadyRun.firstReadingMs / periodic.firstReadingMs
                                            : 0.0,
                steadyRun.firstReadingMs / 300.0);
    std::printf("latency line written -> label p99: %.1f ms against %.1f ms periodic: ratio %.2f "
                "(target <= 15 ms: %.2f)\n",
                steadyRun.latency.p99, periodic.latency.p99,
                periodic.latency.p99 > 0 ? steadyRun.latency.p99 / periodic.latency.p99 : 0.0,
                steadyRun.latency.p99 / 15.0);
    return 0;
}
