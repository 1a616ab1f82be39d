// The trend plot's cost. First the repaint of a full ring of 1,000,000 readings shown whole
// (a new reading before each repaint, as when it follows a live sensor, so nothing is reused),
// against the same widget repainting with no readings. Then the program's processor time
// against the simulator at the 100 ms interval, over the given seconds, with the trend window
// open (10 min and 1 min window) and with it closed.
//
//   bench_trend [seconds] [cpu]   (default 60; "cpu" leaves out the repaint part)
#include "app/Globals.h"
#include "app/MainForm.h"
#include "bench/ProcessCpu.h"
#include "bench/SimulatorBaseline.h"
#include "platform/MessageBox.h"
#include "sim/Simulator.h"
#include "tests/support/MainFormParts.h"
#include "trend/Trend.h"
#include "trend/TrendWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {
// Two sines give a slow wave about 31,400 readings long with a ripple of about 44, so raw stays
// within -320 to 320 and volts within -3200 to 3200, outside the over-range stretches.
TReading Reading(int64_t ms, int i) {
    TReading r;
    r.time = TReading::Clock::time_point(std::chrono::milliseconds(ms));
    r.raw = int16_t(std::lround(300 * std::sin(i / 5000.0) + 20 * std::sin(i / 7.0)));
    // One stretch of over range in every 10,000 readings.
    r.state = i % 10000 < 20 ? TReadingState::OverRange : TReadingState::Value;
    // The mark replaces raw before volts and shown are taken from it, so the three agree: -999
    // gives volts of -9990.
    if (r.state == TReadingState::OverRange)
        r.raw = -999;
    r.volts = r.raw * 10;
    r.shown = r.raw;
    r.text = r.state == TReadingState::Value ? QString::number(r.volts) + "V" : "OVER RANGE";
    r.distance = 10;
    return r;
}

struct TTimes {
    double median, mean;
};

// Renders the plot rounds times and returns milliseconds. ms and i are references so that the next
// call carries on where this one stopped, with times still rising. rounds must be at least 1,
// since the median is read from t and the sum divided by its size.
TTimes RepaintTimes(TTrendWindow& w, TReadingStream& stream, int64_t& ms, int& i, int rounds) {
    QImage image(w.Plot->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> t;
    for (int k = 0; k < rounds; ++k) {
        // An index of 0 marks the empty plot: nothing is emitted and i stays 0 through all rounds.
        if (i > 0)
            stream.Emit(Reading(ms += 100, i++));
        // Started after the emit, so handing the reading over is not counted, while work put off
        // until painting is.
        QElapsedTimer clock;
        clock.start();
        w.Plot->render(&image);
        t.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    double sum = 0;
    for (double v : t)
        sum += v;
    // For an even count this is the upper of the two middle values: t[100], the 101st smallest, of
    // 200.
    return {t[t.size() / 2], sum / double(t.size())};
}

void RepaintBench() {
    QWidget main;
    TReadingStream empty, full;
    TTrend none(&main, empty, {[] { return TTrendUnit::Volts; }, [] { return std::nullopt; }, ""});
    TTrend all(&main, full,
               {[] { return TTrendUnit::Volts; },
                [] {
                    return TTrendLimits{3000, -3000};
                },
                ""});
    for (TTrend* t : {&none, &all}) {
        t->Show();
        t->Window()->resize(1200, 500);
        t->Window()->SetSpanSeconds(0);
    }
    QApplication::processEvents();
    // 1,000,000 readings at 100 ms span 100,000,000 ms, so the fill ends at the moment read here.
    int64_t ms = QDateTime::currentMSecsSinceEpoch() - 100000000;
    int i = 0;
    QElapsedTimer fill;
    fill.start();
    for (; i < 1000000; ++i)
        full.Emit(Reading(ms += 100, i));
    std::printf("ring filled with %zu readings in %.0f ms; plot area %d px wide\n",
                all.Ring().Size(), double(fill.elapsed()), all.Window()->Plot->PlotArea().width());
    int noIndex = 0;
    int64_t noMs = 0;
    const TTimes base = RepaintTimes(*none.Window(), empty, noMs, noIndex, 200);
    const TTimes fullTimes = RepaintTimes(*all.Window(), full, ms, i, 200);
    QElapsedTimer dec;
    dec.start();
    const TTimeView view = all.Window()->Plot->View();
    size_t columns = 0;
    // Summing the sizes puts each result to use; the ring and view do not change between passes,
    // so columns / 20 is the count of one pass.
    for (int k = 0; k < 20; ++k)
        columns += Decimate(all.Ring(), TTrendUnit::Volts, view, 999).size();
    // 20e6 is 20 passes times 1e6 ns in a millisecond: 40,000,000 ns in all prints as 2.000 ms.
    std::printf("decimation alone of 1,000,000 readings to %zu columns: %.3f ms\n", columns / 20,
                double(dec.nsecsElapsed()) / 20e6);
    std::printf("repaint, empty plot (baseline):        median %7.3f ms, mean %7.3f ms\n",
                base.median, base.mean);
    std::printf("repaint, 1,000,000 readings, all shown: median %7.3f ms, mean %7.3f ms "
                "(%.1fx the baseline; target under 16 ms)\n",
                fullTimes.median, fullTimes.mean, fullTimes.median / base.median);
    all.Window()->SetSpanSeconds(60);
    const TTimes minute = RepaintTimes(*all.Window(), full, ms, i, 200);
    std::printf("repaint, 1 min window (600 readings):   median %7.3f ms, mean %7.3f ms "
                "(%.1fx the baseline)\n",
                minute.median, minute.mean, minute.median / base.median);
}

// The program against the simulator for the given seconds, the trend window open with the
// given time window, or closed (span < 0).
double ProgramCpuPercent(int seconds, int span) {
    // Declared before the simulator and the window, so it is destroyed last and the directory
    // outlives both.
    QTemporaryDir dir;
    qysim::Simulator sim(bench::HundredMsSimOptions());
    sim.SetReadings(bench::DistinctReadings());
    sim.Start();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the window is built.
    std::ofstream(dir.filePath("QyxCnt.ini").toStdString())
        << "[RS]\nCH=" << sim.SlavePath() << "\n";
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    WindowCaption = " QYX Control Ver 1.11 (1)";
    double percent = 0;
    {
        // The block destroys the window while the simulator still runs and before the working
        // directory is put back.
        TMainForm form;
        form.show();
        form.CreateDialogs();
        if (span >= 0) {
            Parts(form).Trend1->trigger();
            Parts(form).Trend->Window()->SetSpanSeconds(span);
        }
        QEventLoop warm;
        QTimer::singleShot(3000, &warm, &QEventLoop::quit);
        warm.exec();
        // The simulator lives in this process too, so its processor time is part of the figure,
        // with the trend open or closed.
        const double before = ProcessCpuSeconds();
        QEventLoop run;
        QTimer::singleShot(seconds * 1000, &run, &QEventLoop::quit);
        run.exec();
        // 0.6 s of processor time over 60 s gives 1.0; main keeps seconds at 1 or more, so the
        // division holds.
        percent = 100.0 * (ProcessCpuSeconds() - before) / seconds;
        form.close();
    }
    QDir::setCurrent(old);
    return percent;
}
} // namespace

// A first argument that is no number reads as 0 and becomes 1 second.
int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    QApplication app(argc, argv);
    // Answers message boxes with Ok at once, so that none waits for a click during an unattended
    // run.
    SetMessageBoxHook([](const TMessageRequest&) { return TMsgResult::Ok; });
    if (argc < 3 || std::string(argv[2]) != "cpu")
        RepaintBench();
    const double closed = ProgramCpuPercent(seconds, -1);
    std::printf("program CPU over %d s at the 100 ms interval, trend closed (baseline): %.2f %% "
                "of a core\n",
                seconds, closed);
    for (const int span : {600, 60}) {
        const double open = ProgramCpuPercent(seconds, span);
        std::printf("program CPU over %d s at the 100 ms interval, trend open (%d min window): "
                    "%.2f %% of a core (%.2fx the baseline; target under 1.5 %%)\n",
                    seconds, span / 60, open, open / closed);
    }
    return 0;
}
