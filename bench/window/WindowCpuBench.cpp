// What the window program costs in processor time, on a private X server with the sensor at
// the 100 ms interval: the program with its log closed, the program with the log running at its
// shortest period, and a minimal widget program setting one label's text 10 times a second as
// the baseline. Each is a process of its own, measured in turn, the three alternating round
// after round so that a change in the machine's load falls on all of them alike.
//
//   bench_window_cpu [--seconds N] [--rounds R]   (defaults 60 s a phase, 2 rounds)
#include "bench/window/MeasuredRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs one program to its end; its share of a core in percent, or a negative value on failure.
double Measure(const bench::TDisplayServer& display, const bench::TMeasureOptions& options) {
    bench::TSample start;
    bench::TMeasuredRun run(display, options, [&](const bench::TSample& s) {
        if (s.what == "start")
            start = s;
    });
    run.Start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (run.Finished())
            loop.quit();
    });
    poll.start(100);
    loop.exec();
    if (run.Failed())
        return -1;
    const bench::TSample& end = run.End();
    std::printf("  %-8s %5.2f %% of a core (%lld readings, %lld log lines in %.0f s)\n",
                bench::MeasuredName(options.what), 100.0 * end.cpu / end.t,
                end.readings - start.readings, end.lines - start.lines, end.t);
    std::fflush(stdout);
    return 100.0 * end.cpu / end.t;
}

} // namespace

int main(int argc, char** argv) {
    bench::TMeasureOptions measured;
    if (bench::MeasuredProgramArguments(argc, argv, &measured))
        return bench::RunMeasuredProgram(argc, argv, measured);

    int seconds = 60, rounds = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(5, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    QCoreApplication app(argc, argv);
    const bench::TDisplayServer display;
    std::printf("display: %s; %d rounds of %d s a program\n", display.Description().c_str(), rounds,
                seconds);

    using bench::TMeasured;
    const TMeasured order[] = {TMeasured::Label, TMeasured::Window, TMeasured::WindowLogging};
    std::map<TMeasured, std::vector<double>> percent;
    for (int r = 1; r <= rounds; ++r) {
        std::printf("round %d\n", r);
        for (TMeasured what : order) {
            bench::TMeasureOptions options;
            options.what = what;
            options.seconds = seconds;
            options.everySeconds = seconds;
            const double p = Measure(display, options);
            if (p < 0) {
                std::printf("  %s did not finish\n", bench::MeasuredName(what));
                return 1;
            }
            percent[what].push_back(p);
        }
    }
    const double label = Median(percent[TMeasured::Label]);
    const double window = Median(percent[TMeasured::Window]);
    const double logging = Median(percent[TMeasured::WindowLogging]);
    std::printf("medians: label %.2f %%, window %.2f %%, window logging %.2f %% of a core\n", label,
                window, logging);
    std::printf("window logging / window: %.2f (target <= 1.3)\n",
                window > 0 ? logging / window : 0);
    std::printf("window / one label:      %.2f (target <= 1.25)\n", label > 0 ? window / label : 0);
    return 0;
}
