// The trend window in the program against the simulator: its menu item, limit lines that
// follow a Monitor setup, its place stored at close, and polling and the log left alone.
#include "dialogs/MsetupDlg.h"
#include "display/MainDisplay.h"
#include "log/LogForm.h"
#include "platform/IniFile.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "sensor/SensorLink.h"
#include "tests/dialogs/SetupFixture.h"
#include "tests/support/MainFormParts.h"
#include "trend/Trend.h"
#include "trend/TrendWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

namespace {
using TrendMainWindowTest = SetupTest;

TEST_F(TrendMainWindowTest, TrendIsTheLastLogItemAfterASeparatorOnCtrlT) {
    const QList<QAction*> items = Parts(W->Form()).L1->actions();
    ASSERT_GE(items.size(), 8);
    EXPECT_EQ(items[5], Parts(W->Form()).Close1); // the log's own items keep their places
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    EXPECT_EQ(items.last(), Parts(W->Form()).Trend1);
    EXPECT_EQ(Parts(W->Form()).Trend1->text(), "Trend");
    EXPECT_EQ(Parts(W->Form()).Trend1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_TRUE(Parts(W->Form()).Trend1->isEnabled());
    EXPECT_EQ(Parts(W->Form()).Trend->Window(), nullptr); // made when first opened
    Parts(W->Form()).Trend1->trigger();
    ASSERT_NE(Parts(W->Form()).Trend->Window(), nullptr);
    EXPECT_TRUE(Parts(W->Form()).Trend->Window()->isVisible());
}

TEST_F(TrendMainWindowTest, LimitLinesFollowAMonitorSetupAndTheDisplayForm) {
    Parts(W->Form()).Trend1->trigger();
    TTrendPlot* plot = Parts(W->Form()).Trend->Window()->Plot;
    // The simulator's limits 300 and -300 at distance 10 in average mode.
    auto limits = plot->Data().limits;
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->upper, 3000);
    EXPECT_EQ(limits->lower, -3000);
    RunMonitorSetup([](TMsetupDlg& d) {
        TypeOver(d.Edit1, "1230");
        TypeOver(d.Edit2, "-550");
        Click(d.OKBtn);
    });
    limits = plot->Data().limits;
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->upper, 1230);
    EXPECT_EQ(limits->lower, -550);
    EXPECT_EQ(W->Sim().GetSettings().upper, 123);
    // The raw form of the display: the sensor's numbers.
    Parts(W->Form()).Polling->SetDisplayForm(1);
    const TTrendPlotData raw = plot->Data();
    EXPECT_EQ(raw.unit, TTrendUnit::Raw);
    EXPECT_EQ(raw.limits->upper, 123);
    EXPECT_EQ(raw.limits->lower, -55);
}

TEST_F(TrendMainWindowTest, OpenAndCloseLeaveThePollingTheLogAndTheWireAlone) {
    W->Sim().SetReadings({"12"});
    ASSERT_TRUE(W->WaitReading("120V"));
    StartLog();
    W->Sim().ClearFrames();
    const int linesBefore = LogLines();
    Parts(W->Form()).Trend1->trigger();
    TTrendWindow* trend = Parts(W->Form()).Trend->Window();
    ASSERT_TRUE(trend->isVisible());
    W->Sim().SetReadings({"13"});
    EXPECT_TRUE(W->WaitReading("130V"));
    Pump(1200);
    trend->close();
    EXPECT_FALSE(trend->isVisible());
    W->Sim().SetReadings({"14"});
    EXPECT_TRUE(W->WaitReading("140V"));
    EXPECT_TRUE(WaitUntil([&] { return LogLines() >= linesBefore + 2; }, 5000));
    Parts(W->Form()).Trend1->trigger(); // opened again: the same window, with what it had
    EXPECT_EQ(Parts(W->Form()).Trend->Window(), trend);
    EXPECT_TRUE(trend->isVisible());
    W->Sim().SetReadings({"15"});
    EXPECT_TRUE(W->WaitReading("150V"));
    // The reading pass sends nothing while data output is on, and neither does the trend.
    EXPECT_EQ(FrameTexts(W->Sim().Frames()), std::vector<std::string>{});
    EXPECT_TRUE(Parts(W->Form()).Timer1->Enabled());
    EXPECT_EQ(NoReplyBoxes(), 0);
    // The readings went on into the ring while the window was closed.
    const TTrendRing& ring = Parts(W->Form()).Trend->Ring();
    std::set<int16_t> seen;
    for (size_t i = 0; i < ring.Size(); ++i)
        seen.insert(ring.At(i).raw);
    for (int16_t raw : {12, 13, 14, 15})
        EXPECT_TRUE(seen.count(raw)) << raw;
}

TEST_F(TrendMainWindowTest, PlotOfAScriptedRunWithAnOverRangeGap) {
    Parts(W->Form()).Trend1->trigger();
    TTrendWindow* trend = Parts(W->Form()).Trend->Window();
    trend->SetSpanSeconds(60);
    const TTrendRing& ring = Parts(W->Form()).Trend->Ring();
    auto count = [&](int16_t raw) {
        int n = 0;
        for (size_t i = 0; i < ring.Size(); ++i)
            n += ring.At(i).raw == raw;
        return n;
    };
    W->Sim().SetReadings({"21"});
    ASSERT_TRUE(WaitUntil([&] { return count(21) >= 3; }, 5000));
    W->Sim().SetReadings({"-999"});
    ASSERT_TRUE(W->WaitReading("OVER RANGE"));
    ASSERT_TRUE(WaitUntil([&] { return count(-999) >= 3; }, 5000));
    W->Sim().SetReadings({"-37"});
    ASSERT_TRUE(WaitUntil([&] { return count(-37) >= 3; }, 5000));
    for (size_t i = 0; i < ring.Size(); ++i) {
        if (ring.At(i).raw == -999) {
            EXPECT_EQ(ring.At(i).state, uint8_t(TReadingState::OverRange));
        }
    }
    // Zoomed in on the run so that its readings have columns of their own.
    TTrendPlot* plot = trend->Plot;
    const int64_t length = plot->View().Length();
    plot->ZoomAt(1.0, double(ring.Newest().ms - ring.At(0).ms + 2000) / double(length));
    const TTrendPlotData d = plot->Data();
    int32_t lo = 0, hi = 0;
    ASSERT_TRUE(ValueRange(d.columns, lo, hi));
    EXPECT_EQ(hi, 210);  // 21 units at 10 V per unit
    EXPECT_EQ(lo, -370); // the over-range readings are no values
    // The line breaks at the over-range readings: the run of 210 V ends before the -370 V.
    const auto runs = ConnectedRuns(d.columns);
    ASSERT_GE(runs.size(), 2u);
    bool brokenBetween = false;
    for (size_t r = 0; r + 1 < runs.size(); ++r)
        brokenBetween = brokenBetween || (d.columns[size_t(runs[r].lastColumn)].last == 210 &&
                                          d.columns[size_t(runs[r + 1].firstColumn)].first == -370);
    EXPECT_TRUE(brokenBetween);
    trend->RefreshTexts();
    EXPECT_EQ(trend->CurrentText->text(), "-370V");
}

TEST_F(TrendMainWindowTest, ThePlaceIsStoredWhenTheProgramCloses) {
    Parts(W->Form()).Trend1->trigger();
    TTrendWindow* trend = Parts(W->Form()).Trend->Window();
    trend->resize(650, 330);
    trend->SpanBox->setCurrentText(QStringLiteral("1 min"));
    const std::string ini = W->Dir().File("QyxCnt.ini");
    const std::string port = TIniFile(ini).ReadString("RS", "CH", "");
    W->Close();
    const TIniFile file(ini);
    EXPECT_EQ(file.ReadInteger("TREND", "WIDTH", 0), 650);
    EXPECT_EQ(file.ReadInteger("TREND", "HEIGHT", 0), 330);
    EXPECT_EQ(file.ReadInteger("TREND", "SPAN", 0), 60);
    EXPECT_EQ(file.ReadString("TREND", "LEFT", ""), std::to_string(trend->pos().x()));
    EXPECT_EQ(file.ReadString("RS", "CH", ""), port);
}

// A settings file with a place far beyond the screen, then the trend opened and the program
// closed as the operator does: the window is at most the screen's work area, and that is what
// the file gets back.
void OpenAndCloseWithSavedPlace(TSimMainWindow& w, const std::string (&values)[4]) {
    const std::string ini = w.Dir().File("QyxCnt.ini");
    const std::string port = TIniFile(ini).ReadString("RS", "CH", "");
    const char* const keys[] = {"LEFT", "TOP", "WIDTH", "HEIGHT"};
    {
        TIniFile file(ini);
        for (int i = 0; i < 4; ++i)
            file.WriteString("TREND", keys[i], values[i]);
    }
    Parts(w.Form()).Trend1->trigger();
    TTrendWindow* trend = Parts(w.Form()).Trend->Window();
    ASSERT_NE(trend, nullptr);
    const QRect area = trend->screen()->availableGeometry();
    EXPECT_EQ(trend->size(), area.size());
    EXPECT_EQ(trend->pos(), area.topLeft());
    w.Close();
    const TIniFile file(ini);
    const int expected[] = {area.left(), area.top(), area.width(), area.height()};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(file.ReadInteger("TREND", keys[i], -1), expected[i]) << keys[i];
    EXPECT_EQ(file.ReadString("RS", "CH", ""), port);
}

TEST_F(TrendMainWindowTest, ASavedSizeBeyondTheScreenOpensAtTheScreensSize) {
    OpenAndCloseWithSavedPlace(*W, {"100000", "100000", "16777215", "16777215"});
}

TEST_F(TrendMainWindowTest, ASavedPlaceAtTheIntegersEndOpensAtTheScreensSize) {
    OpenAndCloseWithSavedPlace(*W, {"2147483647", "2147483647", "2147483647", "2147483647"});
}
} // namespace
