// A sensor line full of trouble: split chunks, garbage, over-long lines, a flood, a hang-up.
// Nothing may crash or hang, and well-formed lines are read as such.
#include "comm/Comm.h"
#include "connection/PortConnection.h"
#include "display/MainDisplay.h"
#include "platform/Timer.h"
#include "sensor/SensorLink.h"
#include "tests/support/ConnectionStates.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {
TEST(HostileSensorTest, SplitChunksGarbageAndLongLinesStillGiveReadings) {
    qysim::Options o;
    o.splitChunks = true;
    o.garbageEvery = 4;
    o.longLineEvery = 3;
    o.initial.interval = 3;
    TSimMainWindow w(o);
    ASSERT_TRUE(w.WaitSettingsRead(30000));
    w.Sim().SetReadings({"77"});
    EXPECT_TRUE(w.WaitReading("770V", 10000));
}

TEST(HostileSensorTest, AFloodOfDataLinesKeepsTheWindowResponsive) {
    qysim::Options o;
    o.flood = true;
    TSimMainWindow w(o);
    ASSERT_TRUE(w.WaitSettingsRead(15000));
    // Readings keep coming although far more lines arrive than one per tick can take.
    QStringList shown;
    QObject::connect(Parts(w.Form()).Display, &TMainDisplay::ReadingShown,
                     [&](const QString& t) { shown << t; });
    ASSERT_TRUE(WaitUntil([&] { return shown.size() >= 10; }, 10000));
    // Commands still run while the flood goes on.
    bool handled = false;
    QTimer::singleShot(0, &w.Form(), [&] {
        Parts(w.Form()).N7->trigger();
        handled = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return handled; }, 5000));
    // The unread text stays bounded however long the flood lasts.
    Pump(2000);
    EXPECT_LE(Parts(w.Form()).Link->RxTextSize(), TSensorLink::MaxRxText + 65536);
    EXPECT_LE(Parts(w.Form()).Link->TakeMaxBacklog(), TSensorLink::MaxRxText + 65536);
}

TEST(HostileSensorTest, HangUpMakesTheConnectionLostOnceAndShowsItWithoutABoxOrAHang) {
    qysim::Options o;
    o.hangupAfterMs = 1500;
    o.initial.interval = 3;
    TSimMainWindow w(o);
    ASSERT_TRUE(w.WaitSettingsRead());
    TPortConnection& port = *Parts(w.Form()).Connection;
    EXPECT_EQ(port.State(), TConnectionState::Open);
    TConnectionStates states(port);
    ASSERT_TRUE(w.WaitReading(QStringLiteral("NO SENSOR"), 10000));
    // Longer than a reply wait's time limit: a poll still asking would have its box by now.
    Pump(5000);
    EXPECT_TRUE(w.Form().isVisible());
    EXPECT_EQ(states.Seen, std::vector<TConnectionState>{TConnectionState::Lost});
    EXPECT_TRUE(states.AllOnUiThread);
    EXPECT_TRUE(w.Boxes().Boxes.empty());
    EXPECT_TRUE(Parts(w.Form()).Comm1->IsOpen());
}
} // namespace
