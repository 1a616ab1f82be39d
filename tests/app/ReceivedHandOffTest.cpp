// When received text reaches the reader: as soon as it comes while the hand-off timer runs,
// whether or not that timer ticks, and only at its tick while a setup holds it stopped.
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <gtest/gtest.h>

namespace {
qysim::Options EveryHundredMs() {
    qysim::Options o;
    o.initial.interval = 3; // a data line every 100 ms
    return o;
}

TEST(ReceivedHandOffTest, WhileTheHandOffTimerRunsReceivedTextNeedsNoTickOfIt) {
    TSimMainWindow w(EveryHundredMs());
    ASSERT_TRUE(w.WaitSettingsRead());
    TMainForm& f = w.Form();
    // Still running, but its next tick an hour away.
    Parts(f).Timer4->SetInterval(3600 * 1000);
    ASSERT_TRUE(Parts(f).Timer4->Enabled());
    w.Sim().SetReadings({"12"});
    EXPECT_TRUE(w.WaitReading("120V", 3000));
    w.Sim().SetReadings({"34"});
    EXPECT_TRUE(w.WaitReading("340V", 3000));
    // The settings pass's eight answers come through as well.
    Parts(f).Polling->SetSettingsRead(false);
    EXPECT_TRUE(WaitUntil([&] { return Parts(f).Polling->SettingsRead(); }, 3000));
    w.Sim().SetReadings({"56"});
    EXPECT_TRUE(w.WaitReading("560V", 3000));
    EXPECT_TRUE(w.Boxes().Boxes.empty());
}

TEST(ReceivedHandOffTest, WhileTheHandOffTimerIsStoppedReceivedTextWaitsForIt) {
    TSimMainWindow w(EveryHundredMs());
    ASSERT_TRUE(w.WaitSettingsRead());
    TMainForm& f = w.Form();
    // As the Communication and Display setups hold them.
    Parts(f).Timer2->SetEnabled(false);
    Parts(f).Timer4->SetEnabled(false);
    Parts(f).Link->ClearReceived();
    Pump(500); // about five data lines
    EXPECT_EQ(Parts(f).Link->RxTextSize(), 0u);
    EXPECT_GT(Parts(f).Link->RxPendingSize(), 0u);
    // The next tick moves it.
    Parts(f).Timer4->SetEnabled(true);
    EXPECT_TRUE(WaitUntil(
        [&] { return Parts(f).Link->RxPendingSize() == 0 && Parts(f).Link->RxTextSize() > 0; },
        1000));
    Parts(f).Timer2->SetEnabled(true);
    w.Sim().SetReadings({"7"});
    EXPECT_TRUE(w.WaitReading("70V", 3000));
    EXPECT_TRUE(w.Boxes().Boxes.empty());
}
} // namespace
