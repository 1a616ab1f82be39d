// Shared by the benchmarks that run the real window: boxes that answer themselves, a pause that
// keeps the event loop running, and a summary of times (with ProcessCpuSeconds).
#pragma once

#include "bench/ProcessCpu.h"
#include "platform/ErrorBox.h"
#include "platform/MessageBox.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace bench {

// A box the program shows (the error box too) is answered OK at once, and its text goes to
// stderr.
inline void PrintBoxesToStderr() {
    UseErrorBox();
    SetMessageBoxHook([](const TMessageRequest& r) {
        std::fprintf(stderr, "box: %s\n", r.Text.toLocal8Bit().constData());
        return TMsgResult::Ok;
    });
}

// Runs the event loop for ms milliseconds.
inline void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Percentiles {
    double median = 0, p99 = 0, max = 0;
    size_t count = 0;
};

inline Percentiles Summarise(std::vector<double> v) {
    Percentiles p;
    p.count = v.size();
    if (v.empty())
        return p;
    std::sort(v.begin(), v.end());
    p.median = v[v.size() / 2];
    p.p99 = v[size_t(0.99 * double(v.size() - 1))];
    p.max = v.back();
    return p;
}

} // namespace bench
