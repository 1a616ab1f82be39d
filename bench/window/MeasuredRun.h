// The window benchmarks' conductor side: a private X server for the measured programs, and
// one measured program run in a child process against a simulated sensor of its own, which
// lives in the conductor so that its processor time is not counted as the program's.
#pragma once

#include "bench/window/MeasuredProgram.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

namespace qysim {
class Simulator;
}

namespace bench {

// One "start", "sample" or "end" line of a measured program.
struct TSample {
    std::string what;
    double t = 0, cpu = 0;
    long long readings = 0, lines = 0, rss = 0, heap = 0, ring = 0, texts = 0, log = 0;
};
bool ParseSample(const std::string& line, TSample* sample);

// Xvfb on a free display, when it is installed; else the platform the benchmark was given.
class TDisplayServer {
public:
    TDisplayServer();
    ~TDisplayServer();
    TDisplayServer(const TDisplayServer&) = delete;
    TDisplayServer& operator=(const TDisplayServer&) = delete;

    // What the measured programs run with.
    QProcessEnvironment Environment() const { return FEnvironment; }
    // "Xvfb :N", or the platform used instead.
    std::string Description() const { return FDescription; }

private:
    QProcess FServer;
    QProcessEnvironment FEnvironment;
    std::string FDescription;
};

class TMeasuredRun {
public:
    // Called for each line the program prints, on the conductor's thread.
    using SampleHandler = std::function<void(const TSample&)>;

    TMeasuredRun(const TDisplayServer& display, const TMeasureOptions& options,
                 SampleHandler onSample);
    ~TMeasuredRun();
    TMeasuredRun(const TMeasuredRun&) = delete;
    TMeasuredRun& operator=(const TMeasuredRun&) = delete;

    // The program runs under a tool ("heaptrack -o FILE", "valgrind --tool=massif"): its words.
    void RunUnder(const QStringList& tool) { FUnder = tool; }
    // Starts the program; its lines come through the event loop.
    void Start();
    bool Finished() const;
    // The program ended without its "end" line.
    bool Failed() const;
    const TSample& End() const { return FEnd; }

private:
    void ReadLines();

    TMeasureOptions FOptions;
    SampleHandler FOnSample;
    QStringList FUnder;
    QTemporaryDir FDir;
    std::unique_ptr<qysim::Simulator> FSim;
    QProcess FProcess;
    std::string FPartial;
    TSample FEnd;
    bool FEnded = false;
};

// The arguments a benchmark's main() hands to RunMeasuredProgram when it is started as the
// measured program; false when it was started as the conductor.
bool MeasuredProgramArguments(int argc, char** argv, TMeasureOptions* options);

} // namespace bench
