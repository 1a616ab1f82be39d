// Memory over a long run of the window program, on a private X server with the sensor at the
// 100 ms interval: the program with its log running at the shortest period and the program with
// its log closed, side by side, each a process of its own. Every few minutes and at the end it
// prints how far each has grown since the warm-up, per reading, and how much of that is the
// trend's ring (24 bytes a reading) and the log's text (its characters and a line start each);
// the target is nothing beyond those two.
//
//   bench_window_soak [--minutes M] [--every SECONDS] [--warmup SECONDS] [--under "TOOL ARGS"]
//   (defaults 30 minutes, a line every 60 s, 60 s of warm-up; --under runs both programs under
//   a tool, e.g. --under "heaptrack -o /tmp/soak")
#include "bench/window/MeasuredRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct TSide {
    const char* name;
    bench::TMeasured what;
    std::unique_ptr<bench::TMeasuredRun> run;
    bench::TSample start;
    std::vector<bench::TSample> samples; // after the start, the end included
};

double PerReading(long long bytes, long long readings) {
    return readings > 0 ? double(bytes) / double(readings) : 0;
}

void PrintSample(const TSide& side, const bench::TSample& s) {
    const bench::TSample& a = side.start;
    const long long n = s.readings - a.readings;
    const long long rss = s.rss - a.rss, ring = s.ring - a.ring, log = s.log - a.log;
    std::printf("%-7s %6.1f min %7lld readings %7lld lines  RSS %+8.1f KiB = %6.1f B/reading; "
                "ring %6.1f, log %6.1f, beyond %6.1f B/reading; heap %6.1f B/reading; "
                "%lld texts\n",
                side.name, s.t / 60, n, s.lines - a.lines, rss / 1024.0, PerReading(rss, n),
                PerReading(ring, n), PerReading(log, n), PerReading(rss - ring - log, n),
                PerReading(s.heap - a.heap, n), s.texts);
    std::fflush(stdout);
}

// Growth beyond the ring and the log between two samples, per reading.
double Beyond(const bench::TSample& from, const bench::TSample& to) {
    return PerReading((to.rss - from.rss) - (to.ring - from.ring) - (to.log - from.log),
                      to.readings - from.readings);
}

void PrintSummary(const TSide& side) {
    if (side.samples.empty()) {
        std::printf("%s: no figures (the program did not get past its warm-up)\n", side.name);
        return;
    }
    const bench::TSample& a = side.start;
    const bench::TSample& e = side.samples.back();
    const bench::TSample& mid = side.samples[(side.samples.size() - 1) / 2];
    const long long n = e.readings - a.readings;
    std::printf("%s: %lld readings and %lld log lines in %.1f min; per reading: RSS %.1f B, "
                "the ring's points %.1f B, the log's text %.1f B, beyond them %.1f B "
                "(first half %.1f, second half %.1f); malloc'd heap %.1f B; the ring refers to "
                "%lld distinct texts\n",
                side.name, n, e.lines - a.lines, (e.t - a.t) / 60, PerReading(e.rss - a.rss, n),
                PerReading(e.ring - a.ring, n), PerReading(e.log - a.log, n), Beyond(a, e),
                Beyond(a, mid), Beyond(mid, e), PerReading(e.heap - a.heap, n), e.texts);
    if (e.lines > a.lines)
        std::printf("%s: per log line: RSS %.1f B against the text's own %.1f B\n", side.name,
                    PerReading(e.rss - a.rss - (e.ring - a.ring), e.lines - a.lines),
                    PerReading(e.log - a.log, e.lines - a.lines));
}

} // namespace

int main(int argc, char** argv) {
    bench::TMeasureOptions measured;
    if (bench::MeasuredProgramArguments(argc, argv, &measured))
        return bench::RunMeasuredProgram(argc, argv, measured);

    int minutes = 30, every = 60, warmup = 60;
    QStringList under;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--minutes") == 0)
            minutes = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--every") == 0)
            every = std::max(5, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--warmup") == 0)
            warmup = std::max(5, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--under") == 0)
            under = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    QCoreApplication app(argc, argv);
    const bench::TDisplayServer display;
    std::printf("display: %s; both programs for %d min after %d s of warm-up, the log's period "
                "the shortest; growth since the warm-up:\n",
                display.Description().c_str(), minutes, warmup);
    std::fflush(stdout);

    TSide sides[] = {{"log on", bench::TMeasured::WindowLogging, nullptr, {}, {}},
                     {"log off", bench::TMeasured::Window, nullptr, {}, {}}};
    for (TSide& side : sides) {
        bench::TMeasureOptions options;
        options.what = side.what;
        options.warmupSeconds = warmup;
        options.seconds = minutes * 60;
        options.everySeconds = every;
        side.run = std::make_unique<bench::TMeasuredRun>(display, options,
                                                         [&side](const bench::TSample& s) {
                                                             if (s.what == "start") {
                                                                 side.start = s;
                                                                 return;
                                                             }
                                                             side.samples.push_back(s);
                                                             PrintSample(side, s);
                                                         });
        side.run->RunUnder(under);
        side.run->Start();
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (std::all_of(std::begin(sides), std::end(sides),
                        [](const TSide& s) { return s.run->Finished(); }))
            loop.quit();
    });
    poll.start(500);
    loop.exec();

    std::printf("\n");
    bool failed = false;
    for (const TSide& side : sides) {
        PrintSummary(side);
        failed = failed || side.run->Failed();
    }
    std::printf("target: nothing beyond the ring's points and the log's text (beyond them "
                "about 0 B a reading, at least in the second half)\n");
    return failed ? 1 : 0;
}
