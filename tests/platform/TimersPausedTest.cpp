// Timers paused for a job: each stopped while it runs and given back by its own rule, on every
// way out, with the work after the pause seeing them back.
#include "platform/TimersPaused.h"
#include "platform/Timer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

TEST(TimersPausedTest, EachTimerComesBackByItsRule) {
    // Each rule is tried with both starting states: AsBefore repeats the state, Running and
    // Stopped ignore it.
    const struct {
        TGiveBack back;
        bool runningBefore, runningAfter;
    } cases[] = {
        {TGiveBack::AsBefore, true, true}, {TGiveBack::AsBefore, false, false},
        {TGiveBack::Running, true, true},  {TGiveBack::Running, false, true},
        {TGiveBack::Stopped, true, false}, {TGiveBack::Stopped, false, false},
    };
    for (const auto& c : cases) {
        TTimer timer(nullptr, 1000, c.runningBefore);
        {
            // The inner scope ends the pause: leaving it destroys paused, which gives the timer
            // back before the check below.
            TTimersPaused paused({{&timer, c.back}});
            EXPECT_TRUE(timer.Enabled() == c.runningBefore) << "nothing stopped before Pause";
            paused.Pause();
            EXPECT_FALSE(timer.Enabled());
            EXPECT_TRUE(paused.Paused());
        }
        EXPECT_EQ(timer.Enabled(), c.runningAfter)
            << "rule " << int(c.back) << ", running before " << c.runningBefore;
    }
}

TEST(TimersPausedTest, ATimerStartedDuringThePauseIsStillGivenBackByItsRule) {
    // A nested job may start a timer the outer one paused; the outer rule decides at the end.
    TTimer stays(nullptr, 1000, false), back(nullptr, 1000, true);
    {
        // stays was off, so AsBefore turns it off again though it was started meanwhile. back was
        // on, was stopped by Pause and started in between; its rule Stopped leaves it as it then
        // is.
        TTimersPaused paused({{&stays, TGiveBack::AsBefore}, {&back, TGiveBack::Stopped}});
        paused.Pause();
        stays.SetEnabled(true);
        back.SetEnabled(true);
    }
    EXPECT_FALSE(stays.Enabled());
    EXPECT_TRUE(back.Enabled()) << "a timer left stopped is not touched at the end";
}

TEST(TimersPausedTest, TheWorkAfterTheGiveBackSeesTheTimersBackAndRunsOnce) {
    // One timer is on and one off, with rules that leave both on, so sawBack is true only if the
    // work runs after both are given back.
    TTimer a(nullptr, 1000, true), b(nullptr, 1000, false);
    int ran = 0;
    bool sawBack = false;
    TTimersPaused paused({{&a, TGiveBack::AsBefore}, {&b, TGiveBack::Running}}, [&] {
        ++ran;
        sawBack = a.Enabled() && b.Enabled();
    });
    paused.Pause();
    paused.GiveBack();
    EXPECT_TRUE(sawBack);
    // The second call finds no pause and does nothing, so the work is not run again.
    paused.GiveBack();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(paused.Paused());
}

TEST(TimersPausedTest, AnExceptionGivesTheTimersBack) {
    TTimer a(nullptr, 1000, true), b(nullptr, 1000, true);
    bool after = false;
    try {
        // Declared inside the try, so that unwinding destroys it and gives the timers back before
        // the checks after the handler.
        TTimersPaused paused({{&a, TGiveBack::AsBefore}, {&b, TGiveBack::Stopped}},
                             [&] { after = true; });
        paused.Pause();
        throw std::runtime_error("the job failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(a.Enabled());
    EXPECT_FALSE(b.Enabled());
    EXPECT_TRUE(after);
}

TEST(TimersPausedTest, WithoutAPauseNothingIsTouched) {
    TTimer a(nullptr, 1000, false), b(nullptr, 1000, true);
    bool after = false;
    {
        // After a pause these rules would leave a on and b off. Without one, neither the explicit
        // GiveBack nor the destructor applies them or runs the work.
        TTimersPaused paused({{&a, TGiveBack::Running}, {&b, TGiveBack::Stopped}},
                             [&] { after = true; });
        paused.GiveBack();
    }
    EXPECT_FALSE(a.Enabled());
    EXPECT_TRUE(b.Enabled());
    EXPECT_FALSE(after);
}

TEST(TimersPausedTest, APausedTimerDoesNotTick) {
    TTimer timer(nullptr, 20, true);
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    {
        TTimersPaused paused({{&timer, TGiveBack::AsBefore}});
        paused.Pause();
        Pump(120);
        EXPECT_EQ(ticks, 0);
    }
    // Ticks must come once the pause is over; otherwise the zero above could be due to a timer
    // that never ticks.
    EXPECT_TRUE(WaitUntil([&] { return ticks > 0; }, 2000));
}

} // namespace
