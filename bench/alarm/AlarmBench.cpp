// What the alarms and the statistics cost. First the statistics of a full ring of 1,000,000
// readings: the figures of the whole window from the blocks, against one pass over every point
// (the baseline). Then the program's processor time against the simulator at the 100 ms
// interval with alarms off (the baseline) and on, the two taken in turns over the given seconds
// each: readings inside the limits (alarms armed, none starts), readings crossing the upper
// limit every 3 s (a start, updates and an end each time), and readings beyond the upper limit
// that go farther at every reading (one alarm firing, a new extreme with each reading); the
// notices go to a fake notification service in a process of its own on a private session bus,
// the hook is unset.
//
//   bench_alarm [seconds [turns]]   (default 15 s a turn, four turns of off and on each)
#include "alarm/Alarms.h"
#include "alarm/DesktopNotifier.h"
#include "app/Globals.h"
#include "app/MainForm.h"
#include "bench/BenchLoop.h"
#include "bench/ProcessCpu.h"
#include "bench/SimulatorBaseline.h"
#include "platform/MessageBox.h"
#include "sim/Simulator.h"
#include "tests/alarm/PrivateBus.h"
#include "tests/support/MainFormParts.h"
#include "trend/Trend.h"
#include "trend/TrendStats.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
TReading Reading(int64_t ms, int i) {
    TReading r;
    r.time = TReading::Clock::time_point(std::chrono::milliseconds(ms));
    r.raw = int16_t(std::lround(300 * std::sin(i / 5000.0) + 20 * std::sin(i / 7.0)));
    r.state = i % 10000 < 20 ? TReadingState::OverRange : TReadingState::Value;
    if (r.state == TReadingState::OverRange)
        r.raw = -999;
    r.volts = r.raw * 10;
    r.shown = r.raw;
    r.text = QString::number(r.volts) + "V";
    r.distance = 10;
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void StatsBench() {
    QWidget main;
    TReadingStream stream;
    TTrend trend(&main, stream,
                 {[] { return TTrendUnit::Volts; },
                  [] {
                      return TTrendLimits{2800, -2800};
                  },
                  ""});
    QElapsedTimer fill;
    fill.start();
    int64_t ms = 1700000000000;
    for (int i = 0; i < 1000000; ++i)
        stream.Emit(Reading(ms += 100, i));
    std::printf("ring filled with %zu readings in %.0f ms (ring, blocks and since-start figures)\n",
                trend.Ring().Size(), double(fill.elapsed()));
    const TTrendStats& stats = trend.Stats();
    std::vector<double> blocks, pass;
    uint64_t check = 0;
    for (int k = 0; k < 50; ++k) {
        QElapsedTimer t;
        t.start();
        check += stats.Window(0, INT64_MAX).volts.n;
        blocks.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        TTrendStatsFigures f;
        for (size_t i = 0; i < trend.Ring().Size(); ++i)
            f.Add(trend.Ring().At(i));
        check += f.volts.n;
        pass.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // A window that does not fall on block edges: the two part-blocks read point by point.
    std::vector<double> odd;
    for (int k = 0; k < 50; ++k) {
        QElapsedTimer t;
        t.start();
        check += stats.Range(517, 999333).volts.n;
        odd.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("figures of 1,000,000 readings, one pass over every point (baseline): median "
                "%.3f ms\n",
                Median(pass));
    std::printf("figures of 1,000,000 readings from the blocks: median %.4f ms (%.4fx the "
                "baseline; target under 2 ms); off the block edges %.4f ms [%llu]\n",
                Median(blocks), Median(blocks) / Median(pass), Median(odd),
                (unsigned long long)(check % 10));
}

// The alarms' own share: the processor time of their listener over readings that cross the
// upper limit every 3 s at 100 ms (a start, updates and an end each time), or that climb
// beyond it (one alarm, a new extreme at every reading), notices off or sent to the bus, per
// reading; against the program's whole time per reading, which the A/B runs below measure with
// the machine's noise in them. The readings come faster than 100 ms apart here, so fewer
// updates go out than the notices' pace would let through: the D-Bus calls of a start and an
// end count whole, a climb's per-reading work shows.
double ListenerMicrosPerReading(bool notify, bool climbing, int& alarms) {
    QTemporaryDir dir;
    QWidget main;
    TReadingStream stream;
    TSensorSettings sensor;
    sensor.FDistance = 10;
    sensor.FUpperLimit = 300;
    sensor.FLowerLimit = -300;
    TAlarms a(&main, stream,
              {[&] { return std::optional<TSensorSettings>(sensor); }, [] { return false; },
               [] { return QStringLiteral("ttyUSB0"); }, dir.filePath("QyxCnt.ini").toStdString()});
    TAlarmSettings s;
    s.notify = notify;
    a.Apply(s);
    const int n = 3000; // five minutes of readings
    int64_t ms = QDateTime::currentMSecsSinceEpoch();
    double used = 0;
    for (int i = 0; i < n; ++i) {
        TReading r;
        r.time = TReading::Clock::time_point(std::chrono::milliseconds(ms += 100));
        r.raw = r.shown = int16_t(climbing ? 301 + i : i % 30 < 20 ? 100 + i % 30 : 310 + i % 30);
        r.volts = r.raw * 10;
        r.text = QString::number(r.volts) + "V";
        r.distance = 10;
        const double before = ProcessCpuSeconds();
        stream.Emit(r);
        used += ProcessCpuSeconds() - before;
        // The event loop runs between readings as in the program; its D-Bus work counts.
        if (i % 10 == 0) {
            const double loop = ProcessCpuSeconds();
            QCoreApplication::processEvents();
            used += ProcessCpuSeconds() - loop;
        }
    }
    const double loop = ProcessCpuSeconds();
    bench::RunFor(1500);
    used += ProcessCpuSeconds() - loop;
    alarms = int(a.Records().size());
    return used / n * 1e6;
}

// What one update of a running alarm's notice costs at the notices' pace (one per update gap):
// the process's time over the given seconds with an update each gap, against the same seconds
// with the timer ticking and nothing sent. Microseconds of CPU a second.
double NoticeUpdatesMicrosPerSecond(int seconds, bool send) {
    TDesktopNotifier notifier;
    int value = 3000;
    const auto post = [&] {
        notifier.Post(0, [v = value++] {
            TNotice n;
            n.summary = QStringLiteral("Upper limit exceeded: %1V (limit 3000V)").arg(v);
            n.critical = true;
            n.expireMs = 0;
            return n;
        });
    };
    // The first notice connects to the bus and makes the notice: not measured.
    if (send) {
        post();
        bench::RunFor(1500);
    }
    QTimer tick;
    tick.setInterval(TDesktopNotifier::UpdateGapMs + 5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (send)
            post();
    });
    tick.start();
    const double before = ProcessCpuSeconds();
    bench::RunFor(seconds * 1000);
    return (ProcessCpuSeconds() - before) / seconds * 1e6;
}

// The fake notification service, in its own process as the desktop's is: counts what it gets
// and prints the count when it is told to end (its standard input closes).
int FakeService(const QString& address) {
    TFakeNotifications fake(address);
    if (!fake.Registered())
        return 1;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char c;
        if (::read(0, &c, 1) <= 0) {
            std::printf("%zu\n", fake.Calls.size());
            std::fflush(stdout);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

enum class TReadings { Inside, Crossing, Climbing };

double ProgramCpuPercent(int seconds, bool alarmsOn, TReadings readings, int& alarms) {
    QTemporaryDir dir;
    qysim::Simulator sim(bench::HundredMsSimOptions());
    std::vector<std::string> lines;
    if (readings == TReadings::Climbing) {
        // From just beyond the upper limit (300) one unit farther each reading, for longer than
        // a turn lasts: the alarm starts once and has a new extreme at every reading.
        for (int v = 301; v <= 999; ++v)
            lines.push_back(std::to_string(v));
    } else {
        // 2 s inside, 1 s beyond the upper limit, farther each reading: a start, updates, an end.
        const bool crossing = readings == TReadings::Crossing;
        for (int v = 0; v < 20; ++v)
            lines.push_back(std::to_string(100 + v));
        for (int v = 0; v < 10; ++v)
            lines.push_back(std::to_string(crossing ? 310 + v : 200 + v));
    }
    sim.SetReadings(lines);
    sim.Start();
    std::ofstream(dir.filePath("QyxCnt.ini").toStdString())
        << "[RS]\nCH=" << sim.SlavePath() << "\n";
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    WindowCaption = " QYX Control Ver 1.11 (1)";
    double percent = 0;
    {
        TMainForm form;
        form.show();
        form.CreateDialogs();
        TAlarmSettings s;
        s.enabled = alarmsOn;
        Parts(form).Alarms->Apply(s);
        QEventLoop warm;
        QTimer::singleShot(3000, &warm, &QEventLoop::quit);
        warm.exec();
        const size_t before = Parts(form).Alarms->Records().size();
        const double cpu = ProcessCpuSeconds();
        QEventLoop run;
        QTimer::singleShot(seconds * 1000, &run, &QEventLoop::quit);
        run.exec();
        percent = 100.0 * (ProcessCpuSeconds() - cpu) / seconds;
        alarms = int(Parts(form).Alarms->Records().size() - before);
        form.close();
    }
    QDir::setCurrent(old);
    return percent;
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--fake-service") {
        QCoreApplication app(argc, argv);
        return FakeService(QString::fromLocal8Bit(argv[2]));
    }
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int turns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    QApplication app(argc, argv);
    SetMessageBoxHook([](const TMessageRequest&) { return TMsgResult::Ok; });
    StatsBench();
    TPrivateBus bus;
    QProcess service;
    if (bus.Started()) {
        bus.MakeSessionBus();
        service.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--fake-service"), bus.Address()});
        service.waitForStarted(5000);
        bench::RunFor(500);
    }
    for (const bool climbing : {false, true}) {
        for (const bool notify : {false, true}) {
            int alarms = 0;
            const double us = ListenerMicrosPerReading(notify, climbing, alarms);
            std::printf("alarm listener, readings %s, notices %s: %.2f us of CPU per reading (%d "
                        "alarms in 3000 readings)\n",
                        climbing ? "climbing beyond the upper limit" : "crossing every 3 s",
                        notify ? "sent to the bus" : "off", us, alarms);
        }
    }
    {
        std::vector<double> idle, sent;
        for (int turn = 0; turn < 3; ++turn) {
            idle.push_back(NoticeUpdatesMicrosPerSecond(20, false));
            sent.push_back(NoticeUpdatesMicrosPerSecond(20, true));
        }
        const double gap = TDesktopNotifier::UpdateGapMs / 1000.0;
        std::printf("notice updates, one every %.0f s for 20 s x 3: %.0f us of CPU a second, the "
                    "same time without them (baseline) %.0f us: %.0f us an update (medians; "
                    "updates %.0f..%.0f, idle %.0f..%.0f)\n",
                    gap, Median(sent), Median(idle), (Median(sent) - Median(idle)) * gap,
                    *std::min_element(sent.begin(), sent.end()),
                    *std::max_element(sent.begin(), sent.end()),
                    *std::min_element(idle.begin(), idle.end()),
                    *std::max_element(idle.begin(), idle.end()));
    }
    std::fflush(stdout);
    for (const TReadings readings : {TReadings::Inside, TReadings::Crossing, TReadings::Climbing}) {
        double off = 0, on = 0;
        int alarmsOff = 0, alarmsOn = 0;
        // The machine's load drifts: off and on in turns, each pair's ratio kept for the range.
        std::vector<double> ratios;
        for (int turn = 0; turn < turns; ++turn) {
            int n = 0;
            const double a = ProgramCpuPercent(seconds, false, readings, n);
            alarmsOff += n;
            const double b = ProgramCpuPercent(seconds, true, readings, n);
            alarmsOn += n;
            off += a;
            on += b;
            ratios.push_back(b / a);
        }
        off /= turns;
        on /= turns;
        const char* what = readings == TReadings::Inside     ? "inside the limits"
                           : readings == TReadings::Crossing ? "crossing the upper limit every 3 s"
                                                             : "beyond the upper limit, farther "
                                                               "each reading";
        std::printf("program CPU, readings %s, %d s x %d, alarms off (baseline): %.2f %% of a "
                    "core (%d alarms)\n",
                    what, seconds, turns, off, alarmsOff);
        std::printf("program CPU, readings %s, %d s x %d, alarms on: %.2f %% of a core "
                    "(%d alarms; %.3fx the baseline, pairs %.3fx..%.3fx, median %.3fx; target "
                    "1.05x)\n",
                    what, seconds, turns, on, alarmsOn, on / off,
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), Median(ratios));
        // At 10 readings a second, the baseline's time per reading.
        std::printf("program CPU per reading, alarms off: %.0f us\n", off / 100.0 / 10.0 * 1e6);
        std::fflush(stdout);
    }
    if (service.state() == QProcess::Running) {
        service.closeWriteChannel();
        service.waitForFinished(5000);
        std::printf("notices the fake service received: %s\n",
                    service.readAllStandardOutput().trimmed().constData());
    }
    return 0;
}
