// The main window's reading stream against the simulator: what a listener that joins from
// outside (a recording, a plot) is handed, against what the window shows at that moment.
#include "app/MainForm.h"
#include "display/MainDisplay.h"
#include "sensor/PollingCycle.h"
#include "tests/support/MainFormParts.h"
#include "tests/support/SimMainWindow.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The label text is stored inside the callback, because by the time the test checks it the window
// may already show a later reading.
struct TSeen {
    TReading reading;
    QString labelThen; // the reading label's text when the listener was called
};

// The listener joins before the settings are read and collects every reading with the label of
// that moment. With the default sensor (distance 10, mode 0) one raw unit is 10 V, so raw -12 must
// come out as -120 volts and "-120V".
TEST(ReadingStreamTest, AListenerGetsEachReadingAsTheWindowShowsIt) {
    TSimMainWindow w;
    TMainForm& form = w.Form();
    std::vector<TSeen> seen;
    form.Readings().Listen([&](const TReading& r) {
        seen.push_back({r, Parts(form).Display->Label1->text()});
    });
    ASSERT_TRUE(w.WaitSettingsRead());
    w.Sim().SetReadings({"-12", "34"});
    const auto start = TReading::Clock::now();
    ASSERT_TRUE(WaitUntil([&] { return seen.size() >= 6; }, 10000));
    const auto end = TReading::Clock::now();

    bool sawBoth[2] = {false, false};
    for (size_t i = 0; i < seen.size(); ++i) {
        const TReading& r = seen[i].reading;
        EXPECT_EQ(seen[i].labelThen, r.text) << "the display has shown it before others hear it";
        // Readings sent before the new table may still come; from the table they are these.
        if (r.raw != -12 && r.raw != 34)
            continue;
        // The comparison is the index: -12 marks element 0 and 34 marks element 1, so the last
        // check fails if either value of the table never came.
        sawBoth[r.raw == 34] = true;
        EXPECT_EQ(r.state, TReadingState::Value);
        EXPECT_EQ(r.volts, r.raw * 10);
        EXPECT_EQ(r.shown, r.raw);
        EXPECT_EQ(r.text, QString::number(r.raw * 10) + "V");
        EXPECT_EQ(r.distance, 10);
        EXPECT_EQ(r.mode, 0);
        // The start is cut to whole milliseconds, so that a reading stamped in the same
        // millisecond does not count as earlier: a start at 5.0007 s must accept a stamp of 5.000
        // s.
        EXPECT_GE(r.time, std::chrono::time_point_cast<std::chrono::milliseconds>(start));
        EXPECT_LE(r.time, end);
        if (i > 0) {
            EXPECT_GE(r.time, seen[i - 1].reading.time);
        }
    }
    EXPECT_TRUE(sawBoth[0] && sawBoth[1]);
}

// Raw value and volts follow the sensor while shown value and text follow the hold: after 250, a
// reading of -20 has -200 volts but still shows 250 as "2500V".
TEST(ReadingStreamTest, AHoldChosenOnTheWindowIsWhatTheReadingShows) {
    TSimMainWindow w;
    TMainForm& form = w.Form();
    ASSERT_TRUE(w.WaitSettingsRead());
    w.Sim().SetReadings({"250"});
    ASSERT_TRUE(w.WaitReading("2500V"));
    Parts(form).Polling->SetDisplayMode(1); // max hold
    std::vector<TReading> seen;
    form.Readings().Listen([&](const TReading& r) { seen.push_back(r); });
    w.Sim().SetReadings({"-20"});
    // Readings of 250 may still arrive after the table changes, so the wait looks for -20 in the
    // newest one.
    ASSERT_TRUE(WaitUntil([&] { return !seen.empty() && seen.back().raw == -20; }, 10000));
    const TReading& r = seen.back();
    EXPECT_EQ(r.volts, -200);
    EXPECT_EQ(r.shown, 250);
    EXPECT_EQ(r.text, "2500V");
    EXPECT_EQ(Parts(form).Display->Label1->text(), "2500V");
}

// Two readings are awaited to show that the state is reported repeatedly, and the loop covers
// those from before the settings were read too.
TEST(ReadingStreamTest, WithTheSensorsDataOutputOffEachTickSaysSo) {
    qysim::Options o;
    o.initial.dataOutput = 0;
    TSimMainWindow w(o);
    std::vector<TReading> seen;
    w.Form().Readings().Listen([&](const TReading& r) { seen.push_back(r); });
    ASSERT_TRUE(w.WaitSettingsRead());
    ASSERT_TRUE(WaitUntil([&] { return seen.size() >= 2; }));
    for (const TReading& r : seen) {
        EXPECT_EQ(r.state, TReadingState::NoDataOutput);
        EXPECT_EQ(r.text, "- - - ");
    }
    EXPECT_EQ(Parts(w.Form()).Display->Label1->text(), "- - - ");
}

} // namespace
