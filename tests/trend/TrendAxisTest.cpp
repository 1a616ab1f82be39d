// Where the plot's grid lines go: round value steps, and time steps on whole steps of the local
// clock in zones whose offset is not a whole hour, east and west of UTC.
#include "trend/TrendAxis.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {
// Sets TZ for the test's life and puts the old one back.
class TZone {
public:
    explicit TZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            FOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TZone() {
        if (FOld)
            setenv("TZ", FOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> FOld;
};

int64_t LocalSecondOfDay(int64_t ms) {
    const auto t = time_t(ms / 1000);
    tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

constexpr int64_t Minute = 60000, Hour = 60 * Minute, Day = 24 * Hour;
// 2023-11-14 22:13:20.123 UTC: on no whole second, minute or hour anywhere.
constexpr int64_t T0 = 1700000000123;

struct TTimeCase {
    const char* zone;
    int64_t span;
    int wanted;
    int64_t step;
};

const TTimeCase TimeCases[] = {
    {"XXX-5:45", 6 * Hour, 6, Hour},       {"XXX+3:30", 6 * Hour, 6, Hour},
    {"UTC0", 6 * Hour, 6, Hour},           {"XXX-5:45", 12 * Hour, 4, 3 * Hour},
    {"XXX+3:30", 12 * Hour, 2, 6 * Hour},  {"XXX-5:45", 4 * Day, 4, Day},
    {"XXX+9:30", 4 * Day, 4, Day},         {"XXX-5:45", 2 * Hour, 4, 30 * Minute},
    {"XXX-5:45", 10 * Minute, 10, Minute}, {"XXX-5:45", 60000, 4, 15000},
    {"XXX-5:45", 10000, 10, 1000},
};

TEST(TrendAxis, TimeTicksFallOnWholeStepsOfTheLocalClock) {
    for (const TTimeCase& c : TimeCases) {
        SCOPED_TRACE(std::string(c.zone) + " span " + std::to_string(c.span) + " ms");
        const TZone zone(c.zone);
        int64_t step = 0;
        const std::vector<int64_t> ticks = TimeTicks(T0, T0 + c.span, c.wanted, &step);
        EXPECT_EQ(step, c.step);
        ASSERT_FALSE(ticks.empty());
        EXPECT_GE(ticks.front(), T0);
        EXPECT_LT(ticks.front(), T0 + step);
        EXPECT_LT(ticks.back(), T0 + c.span);
        EXPECT_GE(ticks.back() + step, T0 + c.span);
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_EQ(ticks[i] % 1000, 0) << ticks[i];
            EXPECT_EQ(LocalSecondOfDay(ticks[i]) % (step / 1000), 0)
                << "tick " << i << " at local second " << LocalSecondOfDay(ticks[i]);
            if (i > 0) {
                EXPECT_EQ(ticks[i] - ticks[i - 1], step);
            }
        }
    }
}

TEST(TrendAxis, HourlyTicksFiveHoursFortyFiveEastOfUtc) {
    const TZone zone("XXX-5:45");
    // Local 03:58:20.123 on 15 November: the first tick is local 04:00, 22:15 UTC.
    const std::vector<int64_t> ticks = TimeTicks(T0, T0 + 3 * Hour, 3);
    const std::vector<int64_t> expected{1700000100000, 1700000100000 + Hour,
                                        1700000100000 + 2 * Hour};
    EXPECT_EQ(ticks, expected);
}

TEST(TrendAxis, NoTimeTicksForAnEmptyViewOrNoneWanted) {
    EXPECT_TRUE(TimeTicks(T0, T0, 5).empty());
    EXPECT_TRUE(TimeTicks(T0, T0 - 1, 5).empty());
    EXPECT_TRUE(TimeTicks(T0, T0 + Hour, 0).empty());
    // Wider than a day per tick wanted: the step stays a day.
    int64_t step = 0;
    TimeTicks(T0, T0 + 100 * Day, 2, &step);
    EXPECT_EQ(step, Day);
}

struct TValueCase {
    double lo, hi;
    int wanted;
    std::vector<double> expected;
};

const TValueCase ValueCases[] = {
    {0, 10, 5, {0, 2, 4, 6, 8, 10}},
    {-1.05, 1.05, 4, {-1, 0, 1}},
    {-3, 7, 2, {0, 5}},
    {-330, 3330, 8, {0, 500, 1000, 1500, 2000, 2500, 3000}},
    {-0.35, 0.35, 7, {-0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3}},
    {120, 135, 10, {120, 122, 124, 126, 128, 130, 132, 134}},
    {-52.5, -47.5, 1, {-50}},
    {1, 1, 5, {}},
    {2, 1, 5, {}},
    {0, 10, 0, {}},
};

TEST(TrendAxis, ValueTicksAtRoundSteps) {
    for (const TValueCase& c : ValueCases) {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) + " / " +
                     std::to_string(c.wanted));
        const std::vector<double> ticks = ValueTicks(c.lo, c.hi, c.wanted);
        ASSERT_EQ(ticks.size(), c.expected.size());
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_NEAR(ticks[i], c.expected[i], 1e-9) << i;
            // A zero line is labelled 0, never a rounding error's -0 or 1e-17.
            if (c.expected[i] == 0) {
                EXPECT_EQ(ticks[i], 0.0);
                EXPECT_FALSE(std::signbit(ticks[i]));
            }
        }
    }
}
} // namespace
