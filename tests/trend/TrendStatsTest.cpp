// The trend's statistics: exact over a million readings far from zero, the window's figures from
// the blocks the same as a pass over every point, the states counted apart, and the figures of
// the real program against the simulator as computed here from the readings it took.
#include "trend/TrendStats.h"
#include "tests/trend/TrendReadings.h"
#include "trend/Trend.h"
#include "trend/TrendStatsPanel.h"
#include "trend/TrendWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {
// What the figures must be, from the points themselves, in long double and two passes.
struct TExpected {
    uint64_t n = 0, over = 0, noData = 0, noConn = 0, judged = 0, within = 0;
    long double mean = 0, sd = 0;
    int32_t min = 0, max = 0;
    int64_t minMs = 0, maxMs = 0;
};

// The reference for points i0 up to but not including i1. The first pass counts, sums and finds
// the extremes, and the second adds up squared distances from the finished mean, which avoids
// subtracting two huge sums.
TExpected Expect(const TTrendRing& ring, size_t i0, size_t i1, TTrendUnit unit) {
    TExpected e;
    long double sum = 0;
    for (size_t i = i0; i < i1; ++i) {
        const TTrendPoint& p = ring.At(i);
        // Each continue moves on to the next point, so only a Value reaches the code below; the
        // other states are just counted.
        switch (TReadingState(p.state)) {
        case TReadingState::OverRange:
            ++e.over;
            continue;
        case TReadingState::NoDataOutput:
            ++e.noData;
            continue;
        case TReadingState::NoConnection:
            ++e.noConn;
            continue;
        case TReadingState::Value:
            break;
        }
        const int32_t v = p.Value(unit);
        // The test for n == 0 lets the first value replace the initial 0, which would otherwise
        // stay as the minimum of all-positive readings. The strict comparison keeps the time of
        // the earliest among equal extremes.
        if (e.n == 0 || v < e.min) {
            e.min = v;
            e.minMs = p.ms;
        }
        if (e.n == 0 || v > e.max) {
            e.max = v;
            e.maxMs = p.ms;
        }
        ++e.n;
        sum += v;
        // Values without a verdict count in n but not in judged, so the share within limits is
        // taken over judged values only.
        if (p.judged != TLimitJudgement::Unknown) {
            ++e.judged;
            e.within += p.judged == TLimitJudgement::Within;
        }
    }
    // Without values the mean would be 0 / 0.
    if (e.n == 0)
        return e;
    e.mean = sum / e.n;
    long double sq = 0;
    for (size_t i = i0; i < i1; ++i) {
        const TTrendPoint& p = ring.At(i);
        if (p.IsValue())
            sq += (p.Value(unit) - e.mean) * (p.Value(unit) - e.mean);
    }
    // The sample deviation divides by n - 1, so a single value is given 0 instead of a division by
    // zero.
    e.sd = e.n > 1 ? std::sqrt(sq / (e.n - 1)) : 0;
    return e;
}

void ExpectSame(const TTrendStatsFigures& f, const TExpected& e, TTrendUnit unit,
                const std::string& where) {
    const TMoments& m = f.Values(unit);
    EXPECT_EQ(m.n, e.n) << where;
    EXPECT_EQ(f.overRange, e.over) << where;
    EXPECT_EQ(f.noDataOutput, e.noData) << where;
    EXPECT_EQ(f.noConnection, e.noConn) << where;
    EXPECT_EQ(f.judged, e.judged) << where;
    EXPECT_EQ(f.within, e.within) << where;
    // Without values there is no mean or extreme to compare, only the counts above.
    if (e.n == 0)
        return;
    // The tolerance grows with the figure; the added 1e-12 keeps it above zero when the expected
    // figure is itself 0.
    EXPECT_NEAR(m.Mean(), double(e.mean), 1e-9 * std::fabs(double(e.mean)) + 1e-12) << where;
    EXPECT_NEAR(m.StdDev(), double(e.sd), 1e-9 * double(e.sd) + 1e-12) << where;
    EXPECT_EQ(m.min, e.min) << where;
    EXPECT_EQ(m.max, e.max) << where;
    EXPECT_EQ(m.minMs, e.minMs) << where;
    EXPECT_EQ(m.maxMs, e.maxMs) << where;
}

TEST(TrendStats, AMillionReadingsFarFromZeroKeepTheirSpread) {
    // 1,000,000 readings at 2,000,000 V +- 3 V: the sum of squares is 4e18, where a double's
    // naive variance would be all rounding.
    TTrendRing ring(1000000);
    // The statistics read from the ring, so Take() follows each Push() to count the new point.
    TTrendStats stats(ring);
    // A fixed seed gives the same readings on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 1000000; ++i) {
        TReading r = MakeReading(1000 + int64_t(i) * 100, int16_t(i % 7));
        // The volts are set directly because raw * 10 cannot go beyond 327,670 for an int16_t.
        r.volts = 2000000 + int32_t(random() % 7) - 3;
        ring.Push(r);
        stats.Take();
    }
    // The ring holds exactly as many points as were pushed, so nothing was dropped and both the
    // running figures and the whole window must match one reference.
    const TExpected e = Expect(ring, 0, ring.Size(), TTrendUnit::Volts);
    ExpectSame(stats.Since(), e, TTrendUnit::Volts, "since start");
    ExpectSame(stats.Window(0, INT64_MAX), e, TTrendUnit::Volts, "whole window");
    EXPECT_NEAR(e.sd, 2.0, 0.01); // uniform over 7 values: sd 2
    // The naive one-pass formula in double, for comparison: far off, or even negative.
    double s = 0, sq = 0;
    for (size_t i = 0; i < ring.Size(); ++i) {
        s += ring.At(i).volts;
        // The cast comes first because 2,000,000 squared is 4e12, too large for a 32-bit product.
        sq += double(ring.At(i).volts) * ring.At(i).volts;
    }
    // Near 4e18 neighbouring doubles lie 512 apart, so the additions round away the small spread
    // looked for here.
    const double naive = (sq - s * s / 1e6) / (1e6 - 1);
    // 4.0 is the variance of seven equally likely whole numbers in a row: (7 * 7 - 1) / 12.
    EXPECT_GT(std::fabs(naive - 4.0), 0.1) << "the naive figure happened to be right: " << naive;
}

TEST(TrendStats, WindowsFromBlocksAgreeWithAPassOverThePoints) {
    // A ring that has wrapped, with every state, limits judged or not, ties among extremes.
    for (const size_t capacity : {size_t(100), size_t(5000), size_t(20000)}) {
        TTrendRing ring(capacity);
        TTrendStats stats(ring);
        std::mt19937 random{unsigned(capacity)};
        // 7777 points beyond the capacity make each ring drop its oldest ones; the ring of 100
        // goes round many times.
        const int total = int(capacity) + 7777;
        for (int i = 0; i < total; ++i) {
            // About 5 % over range, 3 % no data output, 2 % no connection and 90 % values.
            const unsigned pick = random() % 100;
            const TReadingState state = pick < 5    ? TReadingState::OverRange
                                        : pick < 8  ? TReadingState::NoDataOutput
                                        : pick < 10 ? TReadingState::NoConnection
                                                    : TReadingState::Value;
            // Only 61 different values, -30 to 30, so the extremes repeat and the time of the
            // first one matters.
            const auto raw = int16_t(int(random() % 61) - 30);
            // Only values get a verdict, and of those the ones whose i divides by 3 stay unjudged.
            const TLimitJudgement j = state != TReadingState::Value ? TLimitJudgement::Unknown
                                      : i % 3 == 0                  ? TLimitJudgement::Unknown
                                      : raw > 20                    ? TLimitJudgement::Beyond
                                                                    : TLimitJudgement::Within;
            ring.Push(MakeReading(int64_t(i) * 10, raw, state), j);
            stats.Take();
        }
        const size_t n = ring.Size();
        const size_t B = size_t(TTrendStats::BlockSize);
        // The ranges cover the whole ring, none, single points, whole blocks, two points across a
        // block edge, and blocks cut at both ends.
        const std::pair<size_t, size_t> ranges[] = {
            {0, n},
            {0, 0},
            {1, 2},
            {0, B},
            {B - 1, B + 1},
            {3, n - 5},
            {n / 2, n / 2 + 1},
            {n - 1, n},
            {B, 3 * B},
            {17, 2 * B + 17},
        };
        for (auto [a, b] : ranges) {
            // Ends beyond the ring are cut to its size, so on a small ring some ranges shrink or
            // become empty. a and b are copies, and the table stays as it is.
            a = std::min(a, n);
            b = std::min(b, n);
            const std::string where = std::to_string(capacity) + ": [" + std::to_string(a) + ", " +
                                      std::to_string(b) + ")";
            for (const TTrendUnit unit : {TTrendUnit::Volts, TTrendUnit::Raw})
                ExpectSame(stats.Range(a, b), Expect(ring, a, b, unit), unit, where);
        }
        // By time: the same as the points whose times lie in the window.
        const int64_t from = ring.At(n / 3).ms + 5, to = ring.At(2 * n / 3).ms;
        ExpectSame(
            stats.Window(from, to),
            Expect(ring, ring.FirstAtOrAfter(from), ring.FirstAtOrAfter(to), TTrendUnit::Raw),
            TTrendUnit::Raw, "by time");
    }
}

TEST(TrendStats, SinceStartOutlivesTheRingAndClearStartsAgain) {
    TTrendRing ring(10);
    TTrendStats stats(ring);
    for (int i = 0; i < 25; ++i) {
        ring.Push(MakeReading(i * 100, int16_t(i)));
        stats.Take();
    }
    EXPECT_EQ(stats.Since().raw.n, 25u); // not only what the ring still holds
    EXPECT_EQ(stats.Since().raw.min, 0);
    // Of 25 points the ring still holds the last ten, 15 to 24.
    EXPECT_EQ(stats.Window(0, INT64_MAX).raw.n, 10u);
    EXPECT_EQ(stats.Window(0, INT64_MAX).raw.min, 15);
    // The given time is only kept as a label: the points that follow are at 2500 and 2600, earlier
    // than 5000, and still count.
    stats.ClearSince(5000);
    EXPECT_EQ(stats.SinceMs(), 5000);
    EXPECT_EQ(stats.Since().raw.n, 0u);
    ring.Push(MakeReading(2500, 3, TReadingState::OverRange));
    stats.Take();
    ring.Push(MakeReading(2600, 7));
    stats.Take();
    EXPECT_EQ(stats.Since().raw.n, 1u);
    EXPECT_EQ(stats.Since().overRange, 1u);
    EXPECT_DOUBLE_EQ(stats.Since().raw.Mean(), 7.0);
    // Of the ten points kept, eight are old values, 17 to 24, one is over range and one is the new
    // 7.
    EXPECT_EQ(stats.Window(0, INT64_MAX).raw.n, 9u); // the window is the ring's, not cleared
}

TEST(TrendStats, ThePanelBesideThePlotShowsAndCopiesTheFigures) {
    QWidget main;
    TReadingStream stream;
    TTrend trend(&main, stream,
                 {[] { return TTrendUnit::Volts; },
                  [] {
                      return TTrendLimits{35, -250};
                  },
                  ""});
    const int64_t t0 = 1700000000000;
    // 10, 20, 30 V, an over range, 40 V, a lost port: 100 V mean, yield 3 of 4 (40 V beyond 35 V).
    const int16_t raws[] = {1, 2, 3, -999, 4, 0};
    // The readings arrive before the window is shown, and the figures must hold them all the same.
    for (int i = 0; i < 6; ++i)
        stream.Emit(MakeReading(t0 + i * 100, raws[i],
                                i == 3   ? TReadingState::OverRange
                                : i == 5 ? TReadingState::NoConnection
                                         : TReadingState::Value));
    trend.Show();
    TTrendWindow* w = trend.Window();
    // With span 0 the window covers all six readings, so both columns show the same figures below.
    w->SetSpanSeconds(0);
    ASSERT_NE(w->StatsPanel, nullptr);
    w->RefreshTexts();
    const TTrendStatsPanel& p = *w->StatsPanel;
    // Rows: readings, mean, sd, min and its time, max and its time, within, over range, no data
    // output, no connection.
    const auto at = [](int64_t ms) {
        return QDateTime::fromMSecsSinceEpoch(ms).toString("HH:mm:ss");
    };
    // The mean is (10 + 20 + 30 + 40) / 4 = 25. The squared distances 225, 25, 25 and 225 add up
    // to 500, and the root of 500 / 3 is 12.91.
    const QString expected[] = {"4",          "25.00 V",      "12.91 V", "10 V", at(t0), "40 V",
                                at(t0 + 400), "75.0 % (3/4)", "1",       "0",    "1"};
    // Checked with ASSERT because the loop below indexes the labels by the expected rows.
    ASSERT_EQ(p.SinceTexts.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(p.SinceTexts[i]->text(), expected[i]) << i;
    EXPECT_EQ(p.WindowTexts[1]->text(), "25.00 V");
    w->StatsPanel->CopyBtn->click();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(
        copied.startsWith("\tWindow\tSince start\nReadings\t4\t4\nMean\t25.00 V\t25.00 V\n"))
        << copied.toStdString();
    EXPECT_TRUE(copied.contains("Within limits\t75.0 % (3/4)\t75.0 % (3/4)\n"));
    EXPECT_TRUE(copied.endsWith("No connection\t1\t1\n"));
    w->StatsPanel->ClearBtn->click();
    // RefreshTexts() is not called again, so the click itself must have updated the labels.
    // Without values the mean is a dash, while the window column keeps its four readings.
    EXPECT_EQ(p.SinceTexts[0]->text(), "0");
    EXPECT_EQ(p.SinceTexts[1]->text(), "-");
    EXPECT_EQ(p.WindowTexts[0]->text(), "4");
    EXPECT_TRUE(p.SinceHeader->text().startsWith("Since "));
}
} // namespace
