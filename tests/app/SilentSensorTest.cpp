// A sensor that does not answer: one message per failed wait, the settings pass repeated, and
// a close during a wait that ends it quietly.
#include "comm/Comm.h"
#include "display/MainDisplay.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {
const QString NoReply = QStringLiteral("No responce from QY Sensor    ");

TEST(SilentSensorTest, EachFailedWaitShowsTheMessageOnceAndThePassIsRepeated) {
    qysim::Options o;
    o.silent = true;
    TSimMainWindow w(o);
    ASSERT_TRUE(WaitUntil([&] { return w.Boxes().Count(NoReply) >= 2; }, 15000));
    EXPECT_EQ(w.Boxes().Boxes.size(), size_t(w.Boxes().Count(NoReply)));
    EXPECT_FALSE(Parts(w.Form()).Polling->SettingsRead());
    // Each settings pass starts over with the data output query, and nothing else goes out
    // when it fails there.
    for (const auto& f : w.Sim().Frames())
        EXPECT_EQ(f.bytes, "t\r");
    EXPECT_GE(w.Sim().Frames().size(), 2u);
    // The sensor comes back: the next pass succeeds.
    w.Sim().SetSilent(false);
    EXPECT_TRUE(w.WaitSettingsRead(15000));
}

TEST(SilentSensorTest, CloseDuringAWaitEndsItWithoutMessage) {
    qysim::Options o;
    o.silent = true;
    TSimMainWindow w(o);
    // Test code runs between events; a timer reaches into the wait itself.
    bool wasWaiting = false;
    QTimer::singleShot(1500, &w.Form(), [&] {
        wasWaiting = Parts(w.Form()).Link->Waiting();
        w.Close();
    });
    ASSERT_TRUE(WaitUntil([&] { return !w.Form().isVisible(); }, 8000));
    EXPECT_TRUE(wasWaiting);
    EXPECT_FALSE(Parts(w.Form()).Comm1->IsOpen());
    Pump(5000); // longer than the reply timeout
    EXPECT_EQ(w.Boxes().Count(NoReply), 0);
    EXPECT_FALSE(Parts(w.Form()).Link->Waiting());
}

TEST(SilentSensorTest, SensorFallingSilentDuringReadingsKeepsTheLastDisplay) {
    qysim::Options o;
    o.initial.interval = 3;
    TSimMainWindow w(o);
    ASSERT_TRUE(w.WaitSettingsRead());
    w.Sim().SetReadings({"42"});
    ASSERT_TRUE(w.WaitReading("420V"));
    w.Sim().SetSilent(true);
    ASSERT_TRUE(WaitUntil([&] { return w.Boxes().Count(NoReply) >= 1; }, 8000));
    EXPECT_EQ(Parts(w.Form()).Display->Label1->text(), "420V");
    w.Sim().SetSilent(false);
    w.Sim().SetReadings({"43"});
    EXPECT_TRUE(w.WaitReading("430V", 8000));
}
} // namespace
