// What the alarms and the statistics cost. First the statistics of a full ring of 1,000,000
// readings: the figures of the whole window from the blocks, against one pass over every point
// (the baseline). Then the program's processor time against the simulator at the 100 ms
// interval with alarms off (the baseline) and on, the two taken in turns over the given seconds
// each: readings inside the limits (alarms armed, none starts), and readings crossing the upper
// limit every 3 s (a start, updates and an end each time, told to a fake notification service
// in a process of its own on a private session bus; the hook unset).
//
//   bench_alarm [seconds]   (default 30 per turn, two turns each)
#include "alarm/Alarms.h"
#include "app/Globals.h"
#include "app/MainForm.h"
#include "bench/BenchLoop.h"
#include "bench/ProcessCpu.h"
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
// upper limit every 3 s at 100 ms (a start, updates and an end each time), notices off or sent
// to the bus, per reading; against the program's whole time per reading, which the A/B runs
// below measure with the machine's noise in them.
double ListenerMicrosPerReading(bool notify, int& alarms) {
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
        r.raw = r.shown = int16_t(i % 30 < 20 ? 100 + i % 30 : 310 + i % 30);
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

double ProgramCpuPercent(int seconds, bool alarmsOn, bool crossing, int& alarms) {
    QTemporaryDir dir;
    qysim::Options o;
    o.initial.interval = 3; // 100 ms
    qysim::Simulator sim(o);
    // 2 s inside, 1 s beyond the upper limit (300), farther each reading: a start, updates, an end.
    std::vector<std::string> lines;
    for (int v = 0; v < 20; ++v)
        lines.push_back(std::to_string(100 + v));
    for (int v = 0; v < 10; ++v)
        lines.push_back(std::to_string(crossing ? 310 + v : 200 + v));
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
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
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
    for (const bool notify : {false, true}) {
        int alarms = 0;
        const double us = ListenerMicrosPerReading(notify, alarms);
        std::printf("alarm listener, readings crossing every 3 s, notices %s: %.2f us of CPU per "
                    "reading (%d alarms in 3000 readings)\n",
                    notify ? "sent to the bus" : "off", us, alarms);
    }
    std::fflush(stdout);
    for (const bool crossing : {false, true}) {
        double off = 0, on = 0;
        int alarmsOff = 0, alarmsOn = 0;
        for (int turn = 0; turn < 2; ++turn) {
            int n = 0;
            off += ProgramCpuPercent(seconds, false, crossing, n);
            alarmsOff += n;
            on += ProgramCpuPercent(seconds, true, crossing, n);
            alarmsOn += n;
        }
        off /= 2;
        on /= 2;
        const char* what = crossing ? "crossing the upper limit every 3 s" : "inside the limits";
        std::printf("program CPU, readings %s, %d s x 2, alarms off (baseline): %.2f %% of a "
                    "core (%d alarms)\n",
                    what, seconds, off, alarmsOff);
        std::printf("program CPU, readings %s, %d s x 2, alarms on: %.2f %% of a core "
                    "(%d alarms; %.3fx the baseline; target 1.05x)\n",
                    what, seconds, on, alarmsOn, on / off);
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
