// The alarm's rule, reading by reading: start, extreme, end, minimum duration, hysteresis, what
// pauses it and what leaves it as it is.
#include "alarm/AlarmDetector.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using K = TAlarmInput::TKind;

// One step: a reading at ms (value, over range "OR" or pause "P") and the events it must give,
// written as "S+" (upper started), "E+" (upper extreme), "X+" (upper ended), "S-" ... lower.
struct TStep {
    int64_t ms;
    const char* what;
    std::string events;
};

struct TCase {
    const char* name;
    TAlarmRule rule;
    std::vector<TStep> steps;
};

std::string Code(const TAlarmEvent& e) {
    const char* kinds = "SEX";
    return std::string(1, kinds[int(e.kind)]) + (e.limit == TAlarmLimit::Upper ? "+" : "-");
}

TAlarmInput Input(const TStep& s) {
    TAlarmInput in;
    in.ms = s.ms;
    in.upper = 300;
    in.lower = -300;
    const std::string w = s.what;
    if (w == "OR") {
        in.kind = K::Unchanged;
        in.shown = -999;
    } else if (w == "P") {
        in.kind = K::Pause;
    } else {
        in.shown = int16_t(std::stoi(w));
    }
    return in;
}

const TCase Cases[] = {
    {"StartsAtTheFirstValueBeyondAndEndsAtTheLimit",
     {0, 0},
     {{0, "300", ""},
      {100, "301", "S+"},
      {200, "305", "E+"},
      {300, "302", ""},
      {400, "300", "X+"}}},
    {"LowerLimitTheSameWay",
     {0, 0},
     {{0, "-300", ""}, {100, "-301", "S-"}, {200, "-320", "E-"}, {300, "-299", "X-"}}},
    {"AJumpAcrossEndsOneAndStartsTheOther",
     {0, 0},
     {{0, "400", "S+"}, {100, "-400", "X+S-"}, {200, "0", "X-"}}},
    {"MinimumDurationCountsFromTheLampTurningRed",
     {250, 0},
     {{0, "310", ""},
      {100, "320", ""},
      {200, "315", ""},
      {300, "311", "S+"},
      {400, "330", "E+"},
      {500, "0", "X+"}}},
    {"TooShortToStart",
     {250, 0},
     {{0, "310", ""},
      {100, "320", ""},
      {200, "300", ""},
      {300, "310", ""},
      {500, "310", ""},
      {550, "310", "S+"}}},
    {"HysteresisHoldsItUntilFarEnoughInside",
     {0, 20},
     {{0, "350", "S+"},
      {100, "299", ""},
      {200, "281", ""},
      {300, "351", "E+"},
      {400, "280", "X+"}}},
    {"HysteresisDoesNotDelayTheStart",
     {0, 20},
     {{0, "301", "S+"},
      {100, "290", ""},
      {200, "301", ""},
      {300, "279", "X+"},
      {400, "301", "S+"}}},
    {"OverRangeLeavesARunningAlarm",
     {0, 0},
     {{0, "320", "S+"}, {100, "OR", ""}, {200, "OR", ""}, {300, "100", "X+"}}},
    {"OverRangeKeepsAWaitingStartWaiting",
     {250, 0},
     {{0, "320", ""}, {100, "OR", ""}, {200, "OR", ""}, {300, "310", "S+"}}},
    {"APauseKeepsARunningAlarmAndEndsItOnlyOnAValue",
     {0, 0},
     {{0, "320", "S+"}, {100, "P", ""}, {5000, "P", ""}, {6000, "330", "E+"}, {6100, "0", "X+"}}},
    {"APauseDropsAWaitingStart",
     {250, 0},
     {{0, "320", ""}, {100, "P", ""}, {300, "320", ""}, {500, "320", ""}, {550, "320", "S+"}}},
};

class AlarmDetectorTest : public ::testing::TestWithParam<TCase> {};

TEST_P(AlarmDetectorTest, Steps) {
    const TCase& c = GetParam();
    TAlarmDetector d;
    for (const TStep& s : c.steps) {
        std::string got;
        for (const TAlarmEvent& e : d.Feed(Input(s), c.rule))
            got += Code(e);
        EXPECT_EQ(got, s.events) << "at " << s.ms << " ms, " << s.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Rule, AlarmDetectorTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AlarmDetectorEvents, TimesAndExtremesOfOneAlarm) {
    TAlarmDetector d;
    const TAlarmRule rule{150, 0};
    auto feed = [&](int64_t ms, int16_t v) {
        TAlarmInput in;
        in.ms = ms;
        in.shown = v;
        in.upper = 300;
        in.lower = -300;
        return d.Feed(in, rule);
    };
    EXPECT_TRUE(feed(1000, 340).empty());
    EXPECT_TRUE(feed(1100, 330).empty());
    const auto start = feed(1200, 320);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].sinceMs, 1000); // the lamp went red then
    EXPECT_EQ(start[0].ms, 1200);      // and the alarm counts from this reading
    EXPECT_EQ(start[0].value, 320);    // the value now
    EXPECT_EQ(start[0].extreme, 340);  // the farthest while it waited
    EXPECT_EQ(start[0].extremeMs, 1000);
    EXPECT_TRUE(feed(1300, 340).empty()); // as far as before, not farther: the first time stays
    const auto farther = feed(1400, 341);
    ASSERT_EQ(farther.size(), 1u);
    EXPECT_EQ(farther[0].extreme, 341);
    EXPECT_EQ(farther[0].extremeMs, 1400);
    EXPECT_TRUE(d.Active(TAlarmLimit::Upper));
    const auto ended = d.EndAll(1500);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].kind, TAlarmEvent::TKind::Ended);
    EXPECT_EQ(ended[0].ms, 1500);
    EXPECT_EQ(ended[0].extreme, 341);
    EXPECT_FALSE(d.Active(TAlarmLimit::Upper));
    EXPECT_TRUE(feed(1600, 0).empty()); // ended already: no second end
}
} // namespace
