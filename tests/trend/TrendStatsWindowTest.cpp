// The statistics of the real program against the simulator: a sequence with values beyond a
// limit, over range and a lost port, figured here from the readings the program took.
#include "sensor/PollingCycle.h"
#include "tests/dialogs/SetupFixture.h"
#include "tests/support/MainFormParts.h"
#include "trend/Trend.h"
#include "trend/TrendStatsPanel.h"
#include "trend/TrendWindow.h"

#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {
using TrendStatsWindowTest = SetupTest;

// Clears the figures in the middle of a run, notes the same readings through a listener of its
// own, and compares the program's figures and panel texts with those worked out from the notes.
TEST_F(TrendStatsWindowTest, FiguresOfAScriptedRunWithOverRangeAndALostPort) {
    Parts(W->Form()).Trend1->trigger();
    TTrendWindow* trend = Parts(W->Form()).Trend->Window();
    ASSERT_NE(trend->StatsPanel, nullptr);
    trend->SetSpanSeconds(0);
    // Each round has four values and one over range. 350 lies above the limit of 300, so not all
    // values are within.
    W->Sim().SetReadings({"12", "-999", "350", "-7", "31"});
    ASSERT_TRUE(W->WaitReading("OVER RANGE"));
    // From the clear on, every reading the program takes is noted here as well.
    std::vector<TReading> seen;
    bool noting = true;
    W->Form().Readings().Listen([&](const TReading& r) {
        if (noting)
            seen.push_back(r);
    });
    // Listening and clearing follow each other without a Pump between them, so the notes and the
    // program's figures begin at the same reading.
    trend->StatsPanel->ClearBtn->click();
    Pump(2500);
    W->Sim().HangUp();
    ASSERT_TRUE(W->WaitReading("NO SENSOR"));
    // The program runs on after the loss, and the check for lost == 1 below shows that the one
    // loss is not counted again.
    Pump(500);
    noting = false;

    uint64_t n = 0, over = 0, lost = 0, within = 0;
    long double sum = 0;
    // Starting at the opposite ends of the range lets the first value replace both.
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (const TReading& r : seen) {
        if (r.state == TReadingState::OverRange)
            ++over;
        else if (r.state == TReadingState::NoConnection)
            ++lost;
        if (r.state != TReadingState::Value)
            continue;
        ++n;
        sum += r.volts;
        lo = std::min(lo, r.volts);
        hi = std::max(hi, r.volts);
        // The limits themselves count as within, and the comparison adds 1 or 0.
        within += r.raw <= 300 && r.raw >= -300;
    }
    const long double mean = sum / n;
    long double sq = 0;
    for (const TReading& r : seen)
        if (r.state == TReadingState::Value)
            sq += (r.volts - mean) * (r.volts - mean);
    const double sd = double(std::sqrt(sq / (n - 1)));
    // Eight values and two over ranges stand for two rounds of the script.
    ASSERT_GE(n, 8u);
    ASSERT_GE(over, 2u);
    ASSERT_EQ(lost, 1u);
    EXPECT_EQ(lo, -70);
    EXPECT_EQ(hi, 3500);

    const TTrendStatsFigures& f = Parts(W->Form()).Trend->Stats().Since();
    EXPECT_EQ(f.volts.n, n);
    EXPECT_EQ(f.overRange, over);
    EXPECT_EQ(f.noConnection, lost);
    EXPECT_EQ(f.noDataOutput, 0u);
    EXPECT_NEAR(f.volts.Mean(), double(mean), 1e-9);
    EXPECT_NEAR(f.volts.StdDev(), sd, 1e-9);
    EXPECT_EQ(f.volts.min, lo);
    EXPECT_EQ(f.volts.max, hi);
    // Every value must have been judged, which needs the limits to be known throughout the run.
    EXPECT_EQ(f.judged, n);
    EXPECT_EQ(f.within, within);
    EXPECT_LT(within, n);

    trend->RefreshTexts();
    const TTrendStatsPanel& p = *trend->StatsPanel;
    EXPECT_EQ(p.SinceTexts[0]->text(), QString::number(n));
    EXPECT_EQ(p.SinceTexts[1]->text(), QString::number(double(mean), 'f', 2) + " V");
    EXPECT_EQ(p.SinceTexts[2]->text(), QString::number(sd, 'f', 2) + " V");
    EXPECT_EQ(p.SinceTexts[7]->text(),
              QStringLiteral("%1 % (%2/%3)")
                  .arg(QString::number(100.0 * double(within) / double(n), 'f', 1))
                  .arg(within)
                  .arg(n));
    // The script's -7 and 350 show as ten times as many volts.
    EXPECT_EQ(p.SinceTexts[3]->text(), "-70 V");
    EXPECT_EQ(p.SinceTexts[5]->text(), "3500 V");
    EXPECT_EQ(p.SinceTexts[8]->text(), QString::number(over));
    EXPECT_EQ(p.SinceTexts[10]->text(), "1");
}
} // namespace
