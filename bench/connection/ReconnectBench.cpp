// A sensor whose adapter is pulled and plugged in again, under the real main window:
//  - replug: from the simulator's new terminal appearing to the first live reading on the label,
//    through the re-probe alone (no device monitor), over a number of replugs; baseline: the
//    start-up's own first reading (the settings pass and one data interval) in the same run;
//  - lost: the program's processor time while the port is gone, against the same window
//    reading a live sensor for as long;
//  - monitor: from a device monitor's add event to the port open again, against the bare open
//    of the same terminal.
//
//   bench_reconnect [replugs] [lost seconds]   (defaults 10 and 10)
#include "app/Globals.h"
#include "app/MainForm.h"
#include "bench/BenchLoop.h"
#include "comm/Comm.h"
#include "connection/PortConnection.h"
#include "connection/PortWatch.h"
#include "display/MainDisplay.h"
#include "platform/CommHostQt.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "sim/Pty.h"
#include "sim/Simulator.h"
#include "tests/support/MainFormParts.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

using Clock = std::chrono::steady_clock;
using bench::RunFor;
using bench::Summarise;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Runs the event loop until done() holds (checked every millisecond) or timeoutMs passes;
// returns when it held, or Clock::time_point{} on a timeout.
Clock::time_point RunUntil(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    Clock::time_point at{};
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) {
            at = Clock::now();
            loop.quit();
        }
    });
    check.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return at;
}

bool Live(const TMainForm& form) {
    const QString t = Parts(form).Display->Label1->text();
    return t.endsWith('V') && t != QStringLiteral("0V");
}

void Replugs(const std::string& dir, int replugs, int lostSeconds) {
    qysim::Options o;
    o.initial.interval = 3;
    o.linkPath = dir + "/qysensor";
    o.reappearAfterMs = 300;
    qysim::Simulator sim(o);
    sim.SetReadings({"77"});
    sim.Start();
    std::ofstream(dir + "/QyxCnt.ini") << "[RS]\nCH=" << o.linkPath << "\n";

    const auto created = Clock::now();
    TMainForm form;
    form.show();
    form.CreateDialogs();
    // The re-probe path alone: no device monitor to shorten the wait.
    Parts(form).Watch->SetMonitor(nullptr);
    const auto first = RunUntil([&] { return Live(form); }, 20000);
    const double startupMs = first == Clock::time_point{} ? -1 : Ms(first - created);

    std::vector<double> backMs;
    for (int i = 0; i < replugs; ++i) {
        const uint64_t seen = sim.Appearances();
        // Spread over the re-probe's period, so that the figures are not of one phase alone.
        sim.SetReappearAfterMs(300 + i * TPortWatch::ReprobeMs / std::max(1, replugs));
        sim.HangUp();
        if (RunUntil([&] { return Parts(form).Display->Label1->text() == "NO SENSOR"; }, 10000) ==
            Clock::time_point{})
            break;
        const auto appeared = RunUntil([&] { return sim.Appearances() > seen; }, 10000);
        const auto live = RunUntil([&] { return Live(form); }, 20000);
        if (appeared == Clock::time_point{} || live == Clock::time_point{})
            break;
        backMs.push_back(Ms(live - appeared));
    }
    const bench::Percentiles back = Summarise(backMs);
    std::printf("replug -> first live reading, re-probe every %d ms (%zu of %d replugs):\n"
                "  median %.0f ms, max %.0f ms (target under 4000 ms)\n"
                "  baseline, start-up -> first reading: %.0f ms; median replug / start-up = "
                "%.2f\n",
                TPortWatch::ReprobeMs, back.count, replugs, back.median, back.max, startupMs,
                startupMs > 0 ? back.median / startupMs : 0.0);

    // A live sensor for as long as the lost phase, then the port gone for that long.
    RunFor(1000);
    double before = ProcessCpuSeconds();
    RunFor(lostSeconds * 1000);
    const double liveCpu = ProcessCpuSeconds() - before;
    sim.Stop(); // gone for good, with its link
    RunUntil([&] { return Parts(form).Display->Label1->text() == "NO SENSOR"; }, 10000);
    RunFor(500);
    before = ProcessCpuSeconds();
    RunFor(lostSeconds * 1000);
    const double lostCpu = ProcessCpuSeconds() - before;
    std::printf("processor time over %d s: lost %.3f s (%.2f %% of a core, target under 1 %%),"
                " baseline reading a live sensor %.3f s (%.2f %%); lost / live = %.2f\n",
                lostSeconds, lostCpu, 100 * lostCpu / lostSeconds, liveCpu,
                100 * liveCpu / lostSeconds, liveCpu > 0 ? lostCpu / liveCpu : 0.0);
    SetMessageBoxHook([](const TMessageRequest&) { return TMsgResult::Ok; });
    form.close();
}

// The add event's way to the open port, against the open alone, on one terminal behind a link.
void MonitorEvents(const std::string& dir, int rounds) {
    qysim::Pty pty = qysim::OpenPty();
    const std::string link = dir + "/usb-QY_Sensor_QY01-if00-port0";
    TComm comm;
    TPortConnection port(comm);
    port.SetPortName(link);
    auto owned = std::make_unique<TToldDeviceMonitor>();
    TToldDeviceMonitor& monitor = *owned;
    TPortWatch watch(port, std::move(owned), nullptr, TPortPlaces{}, 3600 * 1000);
    std::vector<double> eventMs, openMs;
    for (int i = 0; i < rounds; ++i) {
        qysim::RemoveLink(link, pty.slavePath);
        port.OpenAtStart(); // fails: the watch begins
        qysim::MakeLink(link, pty.slavePath);
        auto t0 = Clock::now();
        monitor.Tell(pty.slavePath);
        const auto t1 = Clock::now();
        if (port.State() != TConnectionState::Open)
            break;
        eventMs.push_back(Ms(t1 - t0));
        port.Close();
        t0 = Clock::now();
        port.OpenAtStart();
        openMs.push_back(Ms(Clock::now() - t0));
        port.Close();
    }
    qysim::RemoveLink(link, pty.slavePath);
    const bench::Percentiles e = Summarise(eventMs), b = Summarise(openMs);
    std::printf("monitor add event -> port open (%zu rounds): median %.2f ms, max %.2f ms "
                "(target under 50 ms)\n  baseline, the open alone: median %.2f ms, max %.2f ms;"
                " median event / open = %.2f\n",
                e.count, e.median, e.max, b.median, b.max, b.median > 0 ? e.median / b.median : 0);
}

} // namespace

int main(int argc, char** argv) {
    const int replugs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int lostSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    QApplication app(argc, argv);
    bench::PrintBoxesToStderr();
    const QString dir = QDir::tempPath() + "/qyx-reconnect-bench";
    QDir().mkpath(dir);
    QDir::setCurrent(dir);
    TCommHostQt host;
    WindowCaption = " QYX Control Ver 1.11 (1)";

    MonitorEvents(dir.toStdString(), 100);
    Replugs(dir.toStdString(), replugs, lostSeconds);
    return 0;
}
