// The trend window fed from a reading stream: what the plot holds after the readings, the
// limits, the unit, following, pause, zoom, pan and the repaint limit.
#include "tests/dialogs/DialogDriver.h"
#include "tests/support/TestSupport.h"
#include "tests/trend/TrendReadings.h"
#include "trend/Trend.h"
#include "trend/TrendWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
class TrendPlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        Trend = std::make_unique<TTrend>(
            &Main, Stream,
            TTrendSources{[this] { return Unit; },
                          [this]() -> std::optional<TTrendLimits> {
                              if (!Known)
                                  return std::nullopt;
                              return Unit == TTrendUnit::Raw ? TTrendLimits{Upper, Lower}
                                                             : TTrendLimits{Upper * 10, Lower * 10};
                          },
                          ""});
        Trend->Show();
        Window()->resize(800, 400);
        Pump(50);
    }
    TTrendWindow* Window() const { return Trend->Window(); }
    TTrendPlot* Plot() const { return Window()->Plot; }
    void Emit(int64_t ms, int16_t raw, TReadingState s = TReadingState::Value) {
        Stream.Emit(MakeReading(ms, raw, s));
    }
    // Total number of values over the plot's columns.
    static int Values(const TTrendPlotData& d) {
        int n = 0;
        for (const TTrendColumn& c : d.columns)
            n += c.count;
        return n;
    }

    QWidget Main;
    TReadingStream Stream;
    TTrendUnit Unit = TTrendUnit::Volts;
    bool Known = true;
    int32_t Upper = 300, Lower = -300;
    std::unique_ptr<TTrend> Trend;
    const int64_t T0 = 1'700'000'000'000;
};

TEST_F(TrendPlotTest, ValuesAndAnOverRangeGapAfterEmittedReadings) {
    Window()->SetSpanSeconds(60);
    for (int i = 0; i < 20; ++i)
        Emit(T0 + i * 100, int16_t(i));
    for (int i = 20; i < 25; ++i)
        Emit(T0 + i * 100, -999, TReadingState::OverRange);
    for (int i = 25; i < 40; ++i)
        Emit(T0 + i * 100, int16_t(-i));
    const TTrendPlotData d = Plot()->Data();
    EXPECT_EQ(d.view.to, T0 + 3901);
    EXPECT_EQ(d.view.Length(), 60000);
    EXPECT_EQ(int(d.columns.size()), Plot()->PlotArea().width());
    EXPECT_EQ(Values(d), 35); // the over-range readings are no values
    int32_t lo = 0, hi = 0;
    ASSERT_TRUE(ValueRange(d.columns, lo, hi));
    EXPECT_EQ(lo, -390);
    EXPECT_EQ(hi, 190);
    // Two lines with the gap between them.
    const auto runs = ConnectedRuns(d.columns);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(d.columns[size_t(runs[0].lastColumn)].last, 190);
    EXPECT_EQ(d.columns[size_t(runs[1].firstColumn)].first, -250);
    // The value axis holds the readings and the limit lines.
    EXPECT_LT(d.yLow, -3000);
    EXPECT_GT(d.yHigh, 3000);

    Window()->RefreshTexts();
    EXPECT_EQ(Window()->CurrentText->text(), "-390V");
    EXPECT_EQ(Window()->MinText->text(), "-390V");
    EXPECT_EQ(Window()->MaxText->text(), "190V");
    Emit(T0 + 4000, -999, TReadingState::OverRange);
    Window()->RefreshTexts();
    EXPECT_EQ(Window()->CurrentText->text(), "OVER RANGE");
}

TEST_F(TrendPlotTest, NoDataOutputAndNoConnectionAreGapsToo) {
    Emit(T0, 5);
    Emit(T0 + 100, 0, TReadingState::NoDataOutput);
    Emit(T0 + 200, 6);
    Emit(T0 + 300, 0, TReadingState::NoConnection);
    Emit(T0 + 400, 7);
    Window()->SetSpanSeconds(60);
    // Zoomed so that each reading has columns of its own.
    Plot()->ZoomAt(1.0, 500.0 / 60000.0);
    const TTrendPlotData d = Plot()->Data();
    EXPECT_EQ(Values(d), 3);
    EXPECT_EQ(ConnectedRuns(d.columns).size(), 3u);
}

TEST_F(TrendPlotTest, LimitLinesMoveWithTheSettingsAndTheUnit) {
    Emit(T0, 50);
    EXPECT_EQ(Plot()->Data().limits->upper, 3000);
    const int before = Plot()->Repaints();
    Upper = 123;
    Lower = -45;
    Trend->LimitsChanged();
    ASSERT_TRUE(WaitUntil([&] { return Plot()->Repaints() > before; }, 2000));
    TTrendPlotData d = Plot()->Data();
    ASSERT_TRUE(d.limits);
    EXPECT_EQ(d.limits->upper, 1230);
    EXPECT_EQ(d.limits->lower, -450);

    Unit = TTrendUnit::Raw;
    d = Plot()->Data();
    EXPECT_EQ(d.unit, TTrendUnit::Raw);
    EXPECT_EQ(d.limits->upper, 123);
    int32_t lo = 0, hi = 0;
    ASSERT_TRUE(ValueRange(d.columns, lo, hi));
    EXPECT_EQ(hi, 50); // the raw number, not 500 V

    Known = false; // before the sensor's settings are read there are no lines
    EXPECT_FALSE(Plot()->Data().limits);
}

TEST_F(TrendPlotTest, PauseKeepsTheViewAndTheNewReadings) {
    Window()->SetSpanSeconds(60);
    for (int i = 0; i < 10; ++i)
        Emit(T0 + i * 100, 1);
    Click(Window()->PauseBtn);
    EXPECT_TRUE(Plot()->Paused());
    EXPECT_EQ(Window()->PauseBtn->text(), "Resume");
    const TTimeView frozen = Plot()->View();
    for (int i = 10; i < 30; ++i)
        Emit(T0 + i * 100, 2);
    EXPECT_EQ(Plot()->View(), frozen);
    EXPECT_EQ(Trend->Ring().Size(), 30u);
    Click(Window()->PauseBtn);
    EXPECT_FALSE(Plot()->Paused());
    EXPECT_EQ(Window()->PauseBtn->text(), "Pause");
    EXPECT_EQ(Plot()->View().to, T0 + 2901);
    EXPECT_EQ(Values(Plot()->Data()), 30);
}

TEST_F(TrendPlotTest, AReadingAfterAPaintShowsAtTheNextPaint) {
    Window()->SetSpanSeconds(60);
    for (int i = 0; i < 10; ++i)
        Emit(T0 + i * 1000, 5);
    // Panned ahead: the view holds times of readings still to come and does not move, so only
    // the new reading can tell the plot that its columns are old.
    Plot()->PanBy(30000);
    const TTimeView view = Plot()->View();
    const QRect area = Plot()->PlotArea();
    const int64_t at = T0 + 20000;
    ASSERT_LT(at, view.to);
    const int column = int((at - view.from) * area.width() / view.Length());
    const auto lineAtColumn = [&](const QImage& image) {
        for (int x = area.left() + column - 1; x <= area.left() + column + 1; ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                if (image.pixelColor(x, y) == QColor(0x10, 0x40, 0xC0))
                    return true;
        return false;
    };
    const QImage before = Plot()->grab().toImage();
    EXPECT_EQ(Values(Plot()->Data()), 10);
    EXPECT_FALSE(lineAtColumn(before));

    Emit(at, 25);
    EXPECT_EQ(Plot()->View(), view);
    const QImage after = Plot()->grab().toImage();
    EXPECT_TRUE(lineAtColumn(after));
    const TTrendPlotData d = Plot()->Data();
    EXPECT_EQ(Values(d), 11);
    EXPECT_EQ(d.columns[size_t(column)].max, 250);
}

TEST_F(TrendPlotTest, WheelZoomsDragPansResetViewFollowsAgain) {
    Window()->SetSpanSeconds(600);
    for (int i = 0; i < 600; ++i)
        Emit(T0 + i * 1000, int16_t(i));
    const TTimeView start = Plot()->View();
    const QRect area = Plot()->PlotArea();
    const QPointF middle(area.left() + area.width() / 2.0, area.center().y());
    QWheelEvent wheel(middle, Plot()->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Plot(), &wheel);
    const TTimeView zoomed = Plot()->View();
    EXPECT_TRUE(Plot()->Paused());
    EXPECT_NEAR(double(zoomed.Length()), 0.8 * 600000, 1000);
    // The time under the mouse stays where it was.
    EXPECT_NEAR(double(zoomed.from + zoomed.to) / 2, double(start.from + start.to) / 2, 1000);

    // Dragging to the right by a quarter of the plot shows earlier readings.
    const QPoint from = middle.toPoint();
    QTest::mousePress(Plot(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Plot(), from + QPoint(area.width() / 4, 0));
    QTest::mouseRelease(Plot(), Qt::LeftButton, Qt::NoModifier, from + QPoint(area.width() / 4, 0));
    const TTimeView panned = Plot()->View();
    EXPECT_EQ(panned.Length(), zoomed.Length());
    EXPECT_NEAR(double(zoomed.from - panned.from), zoomed.Length() / 4.0, zoomed.Length() / 50.0);

    Click(Window()->ResetBtn);
    EXPECT_FALSE(Plot()->Paused());
    EXPECT_EQ(Plot()->View(), start);
}

TEST_F(TrendPlotTest, TheTimeWindowsOnOffer) {
    for (int i = 0; i < 7200; ++i)
        Emit(T0 + i * 1000, 1);
    const struct {
        QString item;
        int64_t length;
    } cases[] = {{"1 min", 60000}, {"10 min", 600000}, {"1 h", 3600000}, {"All", 7199001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        Window()->SpanBox->setCurrentText(c.item);
        EXPECT_EQ(Plot()->View().Length(), c.length);
        EXPECT_EQ(Plot()->View().to, T0 + 7199001);
    }
}

TEST_F(TrendPlotTest, RepaintsAtMostTenTimesASecondAndOncePerPixelColumnOfTime) {
    const int width = Plot()->PlotArea().width();
    ASSERT_GT(width, 200);
    // 1 min: a column is under 100 ms, so the limit of 10 a second holds; 10 min: a column
    // is about a second and the plot waits until it has moved by one.
    for (const int span : {60, 600}) {
        SCOPED_TRACE(span);
        Window()->SetSpanSeconds(span);
        Pump(300);
        const int64_t columnMs = int64_t(span) * 1000 / width;
        const int64_t interval = std::clamp<int64_t>(columnMs, TTrendPlot::MinRepaintMs,
                                                     TTrendPlot::MaxReadingRepaintMs);
        const int before = Plot()->Repaints();
        QElapsedTimer clock;
        clock.start();
        // A reading every 5 ms for two seconds or more, each asking for a repaint.
        for (int i = 0; i < 400; ++i) {
            Stream.Emit(MakeReading(T0 + span * 2000 + i * 5, int16_t(i)));
            Pump(5);
        }
        const int repaints = Plot()->Repaints() - before;
        EXPECT_GE(repaints, 1);
        EXPECT_LE(repaints, int(clock.elapsed() / interval) + 2) << clock.elapsed() << " ms";
    }
    // Zooming does not wait for the slower pace of a wide window.
    const int before = Plot()->Repaints();
    Stream.Emit(MakeReading(T0 + 9000000, 1));
    Plot()->ZoomAt(0.5, 0.5);
    EXPECT_TRUE(WaitUntil([&] { return Plot()->Repaints() > before; }, 500));
}
} // namespace
