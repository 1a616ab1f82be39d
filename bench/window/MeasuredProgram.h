// The program measured by the window benchmarks, in a process of its own so that it costs what
// the real program costs: the window program as an operator starts it (its log closed, or open
// and logging at its shortest period), or the one-label baseline. It prints what it used as
// lines of "key=value" words on standard output:
//   start ...   once the settings pass is through and the warm-up is over
//   sample ...  every few seconds after that
//   end ...     at the end, when it leaves
// each with t (seconds since start), cpu (processor seconds since start), readings, lines (in
// the log), rss and heap (bytes now), ring and log (the bytes the trend's ring and the log's
// text hold for their contents now) and texts (the distinct reading texts the ring refers to).
#pragma once

#include <string>

namespace bench {

enum class TMeasured { Label, Window, WindowLogging };

struct TMeasureOptions {
    TMeasured what = TMeasured::Window;
    int warmupSeconds = 5;
    int seconds = 60;
    int everySeconds = 10;
};

const char* MeasuredName(TMeasured what);
bool ParseMeasured(const std::string& name, TMeasured* what);

// Runs in the current folder, which holds the program's settings file; returns the exit code.
int RunMeasuredProgram(int argc, char** argv, const TMeasureOptions& options);

} // namespace bench
