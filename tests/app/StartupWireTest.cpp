// The first polling ticks against the simulator: what goes over the wire, byte for byte, and
// what the settings panel, the scale labels and the limit markers show afterwards.
#include "display/MainDisplay.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <gtest/gtest.h>

namespace {
// Copies only the bytes of each frame, so a whole exchange compares as one list and a mismatch
// prints both sequences.
std::vector<std::string> FrameBytes(const qysim::Simulator& sim) {
    std::vector<std::string> out;
    for (const auto& f : sim.Frames())
        out.push_back(f.bytes);
    return out;
}

TEST(StartupWireTest, SettingsPassOnTheWireThenThePanel) {
    TSimMainWindow w;
    ASSERT_TRUE(w.WaitSettingsRead());
    ASSERT_TRUE(w.Sim().WaitForFrames(9, 3000));
    // The order is the point: the first query learns whether data output is on, the second frame
    // switches it off for the queries that follow, and the last one restores what was found.
    const std::vector<std::string> expected = {"t\r", "0t\r", "d\r", "v\r", "a\r",
                                               "b\r", "e\r",  "u\r", "1t\r"};
    std::vector<std::string> frames = FrameBytes(w.Sim());
    // Frames past the ninth are cut off here and caught by the count at the end; the min keeps a
    // short list short instead of padding it with empty strings.
    frames.resize(std::min(frames.size(), expected.size()));
    EXPECT_EQ(frames, expected);

    const TMainDisplay& d = *Parts(w.Form()).Display;
    EXPECT_EQ(d.Panel7->text(), "3000");
    EXPECT_EQ(d.Panel10->text(), "-3000");
    EXPECT_EQ(d.Panel11->text(), "Average data mode");
    EXPECT_EQ(d.Panel5->text(), "10");
    EXPECT_EQ(d.Panel6->text(), "200");
    EXPECT_EQ(d.Label3->text(), "5000V");
    EXPECT_EQ(d.Label4->text(), "-5000V");
    // A marker sits 100 pixels from the zero line at y 133 when its limit equals full scale: 3000
    // of 5000 gives 60.
    EXPECT_EQ(d.Image2->y(), 133 - 60);
    EXPECT_EQ(d.Image3->y(), 133 + 60);
    EXPECT_TRUE(Parts(w.Form()).Polling->SettingsRead());
    EXPECT_TRUE(w.Boxes().Boxes.empty());
    // From now on each tick reads a data line: no further frames go out.
    Pump(600);
    EXPECT_EQ(w.Sim().Frames().size(), expected.size());
}

TEST(StartupWireTest, DataOutputOffIsRestoredOffAndShowsDashes) {
    qysim::Options o;
    o.initial.dataOutput = 0;
    o.initial.distance = 35;
    o.initial.mode = 1;
    o.initial.interval = 3;
    o.initial.upper = 250;
    o.initial.lower = -7;
    TSimMainWindow w(o);
    ASSERT_TRUE(w.WaitSettingsRead());
    ASSERT_TRUE(w.Sim().WaitForFrames(9, 3000));
    // Index 8 exists because nine frames were waited for. Output was off before the pass, so the
    // last frame must leave it off.
    EXPECT_EQ(w.Sim().Frames()[8].bytes, "0t\r");
    ASSERT_TRUE(w.WaitReading("- - - "));
    const TMainDisplay& d = *Parts(w.Form()).Display;
    EXPECT_EQ(d.Panel11->text(), "Real data mode");
    EXPECT_EQ(d.Panel5->text(), "35");
    EXPECT_EQ(d.Panel6->text(), "100");
    // At distance 35 the raw limits are multiplied by 40: 250 gives 10000 and -7 gives -280.
    EXPECT_EQ(d.Panel7->text(), "10000");
    EXPECT_EQ(d.Panel10->text(), "-280");
    EXPECT_EQ(d.Label3->text(), "20000V");
    EXPECT_EQ(d.Label4->text(), "-20000V");
    EXPECT_EQ(d.Image2->y(), 133 - 50);
    // 280 of 20000 is 1.4 pixels, drawn as 1.
    EXPECT_EQ(d.Image3->y(), 133 + 1);
}

TEST(StartupWireTest, IBMonitorModeShowsDashesForDistanceAndInterval) {
    qysim::Options o;
    o.initial.mode = 2;
    o.initial.distance = 2;
    o.initial.interval = 1;
    TSimMainWindow w(o);
    ASSERT_TRUE(w.WaitSettingsRead());
    const TMainDisplay& d = *Parts(w.Form()).Display;
    EXPECT_EQ(d.Panel11->text(), "IB monitor mode");
    EXPECT_EQ(d.Panel5->text(), "  -----");
    EXPECT_EQ(d.Panel6->text(), "  -----");
    // The scale still follows the distance, though its panel shows dashes.
    EXPECT_EQ(d.Label3->text(), "1000V");
    EXPECT_EQ(d.Label4->text(), "-1000V");
    EXPECT_EQ(d.Panel7->text(), "600");
}

TEST(StartupWireTest, BeforeTheFirstSettingsReadThePanelIsEmpty) {
    qysim::Options o;
    o.silent = true;
    TSimMainWindow w(o);
    Pump(500);
    const TMainDisplay& d = *Parts(w.Form()).Display;
    EXPECT_FALSE(Parts(w.Form()).Polling->SettingsRead());
    EXPECT_EQ(d.Panel5->text(), "");
    EXPECT_EQ(d.Panel11->text(), "");
    // These equal the labels for distance 10, so they alone cannot prove that settings were read.
    EXPECT_EQ(d.Label3->text(), "5000V");
    EXPECT_EQ(d.Label4->text(), "-5000V");
    EXPECT_EQ(d.Image2->y(), 116);
    EXPECT_EQ(d.Image3->y(), 196);
    EXPECT_EQ(d.Label1->text(), "0V");
}
} // namespace
