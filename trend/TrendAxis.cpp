/*
 * Picks round steps for the plot's grid and lists the ticks that fall inside a range. Both
 * functions take the smallest step on offer that is no finer than range / wanted; an empty range
 * or wanted below 1 gives no ticks.
 */
#include "trend/TrendAxis.h"

#include <cmath>
#include <ctime>

std::vector<double> ValueTicks(double lo, double hi, int wanted) {
    std::vector<double> ticks;
    if (!(hi > lo) || wanted < 1)
        return ticks;
    const double rough = (hi - lo) / wanted;
    // For 0 to 100 with 4 wanted, rough is 25 and power 10; 10 and 20 are too fine, so step
    // becomes 50 and the ticks are 0, 50 and 100.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= rough)
            break;
    }
    // The small tolerance keeps a last tick that adding up steps has pushed just past hi, and
    // turns a near-zero remainder into a plain 0.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step)
        ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

std::vector<int64_t> TimeTicks(int64_t from, int64_t to, int wanted, int64_t* stepMs) {
    std::vector<int64_t> ticks;
    if (to <= from || wanted < 1)
        return ticks;
    static const int64_t steps[] = {1000,    2000,    5000,     10000,    15000,    30000,
                                    60000,   120000,  300000,   600000,   900000,   1800000,
                                    3600000, 7200000, 10800000, 21600000, 43200000, 86400000};
    const int64_t rough = (to - from) / wanted;
    int64_t step = steps[sizeof steps / sizeof *steps - 1];
    for (int64_t s : steps) {
        if (s >= rough) {
            step = s;
            break;
        }
    }
    if (stepMs)
        *stepMs = step;
    // Whole steps of the local clock: shift by the zone's offset before rounding.
    const auto t = time_t(from / 1000);
    tm local{};
    localtime_r(&t, &local);
    const int64_t offset = int64_t(local.tm_gmtoff) * 1000;
    // Rounds up in local time, then shifts back: a one-day step thus lands on local midnight.
    int64_t first = ((from + offset + step - 1) / step) * step - offset;
    if (from + offset < 0)
        first = from;
    for (int64_t v = first; v < to; v += step)
        ticks.push_back(v);
    return ticks;
}
