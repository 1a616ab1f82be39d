// Readings reduced to pixel columns: smallest and largest value per column, and gaps kept.
#include "trend/Decimate.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// Stands outside the unnamed namespace, where GoogleTest finds it through the argument's type when
// it prints a failed comparison.
void PrintTo(const TTrendColumn& c, std::ostream* os) {
    *os << "{n=" << c.count << " min=" << c.min << " max=" << c.max << " first=" << c.first
        << " last=" << c.last << (c.gapBefore ? " gapBefore" : "")
        << (c.gapAfter ? " gapAfter" : "") << "}";
}
void PrintTo(const TTrendRun& r, std::ostream* os) {
    *os << "[" << r.firstColumn << ".." << r.lastColumn << "]";
}

namespace {
TTrendSample V(int64_t ms, int32_t v) {
    return {ms, v, false};
}
// The 0 is only filler. If Decimate took it as a value, the case with 1, a gap and 2 would get a
// minimum of 0 instead of 1.
TTrendSample Gap(int64_t ms) {
    return {ms, 0, true};
}
TTrendColumn Empty() {
    return {};
}
// The arguments follow the order count, min, max, first, last. First and last go by time, not by
// size: 4, -9, 12, 1 gives Col(4, -9, 12, 4, 1).
TTrendColumn Col(int n, int32_t min, int32_t max, int32_t first, int32_t last,
                 bool gapBefore = false, bool gapAfter = false) {
    TTrendColumn c;
    c.count = n;
    c.min = min;
    c.max = max;
    c.first = first;
    c.last = last;
    c.gapBefore = gapBefore;
    c.gapAfter = gapAfter;
    return c;
}
// A column without values notes its gap in gapBefore. gapAfter needs a value already counted in
// the column, so a gap between two values also ends up there.
TTrendColumn GapOnly() {
    TTrendColumn c;
    c.gapBefore = true;
    return c;
}

// One row of the table for Decimate. The test asks for four columns, so expected must have four
// entries, with Empty() for columns no sample falls into.
struct TDecimateCase {
    std::string name;
    std::vector<TTrendSample> samples;
    std::vector<TTrendColumn> expected; // view [0, 1000), one column per entry
};

// Four columns of 250 ms each over [0, 1000).
const std::vector<TDecimateCase> DecimateCases = {
    {"no samples", {}, {Empty(), Empty(), Empty(), Empty()}},
    {"one value per column",
     {V(0, 5), V(250, -3), V(500, 7), V(999, 0)},
     {Col(1, 5, 5, 5, 5), Col(1, -3, -3, -3, -3), Col(1, 7, 7, 7, 7), Col(1, 0, 0, 0, 0)}},
    {"min and max of a column, first and last in time",
     {V(10, 4), V(20, -9), V(30, 12), V(40, 1)},
     {Col(4, -9, 12, 4, 1), Empty(), Empty(), Empty()}},
    {"column edges: 249 in the first, 250 in the second",
     {V(249, 1), V(250, 2)},
     {Col(1, 1, 1, 1, 1), Col(1, 2, 2, 2, 2), Empty(), Empty()}},
    {"a column of gaps only stays a gap, never a value",
     {V(100, 3), Gap(300), Gap(400), V(600, 3)},
     {Col(1, 3, 3, 3, 3), GapOnly(), Col(1, 3, 3, 3, 3), Empty()}},
    {"gap before the first value of a column",
     {Gap(260), V(300, 8)},
     {Empty(), Col(1, 8, 8, 8, 8, true, false), Empty(), Empty()}},
    {"gap after the last value of a column",
     {V(260, 8), Gap(300)},
     {Empty(), Col(1, 8, 8, 8, 8, false, true), Empty(), Empty()}},
    {"gap between two values of a column still shows",
     {V(510, 1), Gap(520), V(530, 2)},
     {Empty(), Empty(), Col(2, 1, 2, 1, 2, false, true), Empty()}},
    {"an over-range value never widens min or max",
     {V(10, 1), Gap(20), V(30, 2)},
     {Col(2, 1, 2, 1, 2, false, true), Empty(), Empty(), Empty()}},
    {"samples outside the view are left out",
     {V(-1, 100), V(0, 1), V(1000, 100), V(5000, 100)},
     {Col(1, 1, 1, 1, 1), Empty(), Empty(), Empty()}},
};

TEST(DecimateTest, ColumnsOfEachCase) {
    for (const TDecimateCase& c : DecimateCases) {
        // Names the case in each failure below, as all cases share the same EXPECT line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decimate(c.samples, {0, 1000}, 4), c.expected);
    }
}

TEST(DecimateTest, WidthAndViewEdges) {
    EXPECT_TRUE(Decimate({V(0, 1)}, {0, 1000}, 0).empty());
    // More columns than milliseconds: each sample lands in the column of its own time.
    const auto cols = Decimate({V(0, 1), V(1, 2)}, {0, 2}, 10);
    // Stops the test here on a wrong size, because the indexing below would otherwise read past
    // the end.
    ASSERT_EQ(cols.size(), 10u);
    EXPECT_EQ(cols[0], Col(1, 1, 1, 1, 1));
    // The sample at 1 ms of 2 ms goes to 1 * 10 / 2 = 5; the columns between 0 and 5 stay empty.
    EXPECT_EQ(cols[5], Col(1, 2, 2, 2, 2));
    // A view of years at a wide window: no overflow, the last sample in the last column.
    const int64_t year = 365LL * 24 * 3600 * 1000;
    // Ten years are 315360000000 ms, and times 4000 columns that is about 1.26e15: far beyond 32
    // bits but well within 64. The sample one millisecond before the end belongs in column 3999.
    const auto wide = Decimate({V(1700000000000LL + 10 * year - 1, 9)},
                               {1700000000000LL, 1700000000000LL + 10 * year}, 4000);
    EXPECT_EQ(wide.back(), Col(1, 9, 9, 9, 9));
}

// Views whose length is no multiple of the width: column c holds the times t with
// floor((t - from) * width / length) == c, so its edges fall between whole column lengths.
TEST(DecimateTest, ColumnEdgesOfAViewThatDoesNotDivideEvenly) {
    // The views cover few and many columns, a start at zero, a start at a present-day time and a
    // negative start. The last one shows that columns are counted from the view's start, not from
    // time zero.
    const struct {
        int64_t from, length;
        int width;
    } views[] = {{0, 10, 3},
                 {0, 7, 5},
                 {5000, 999, 4},
                 {1700000000123, 1000, 7},
                 {1700000000123, 60000, 701},
                 {-400, 1000, 333}};
    for (const auto& v : views) {
        SCOPED_TRACE(std::to_string(v.length) + " ms in " + std::to_string(v.width));
        // A reading every millisecond, in time order as the ring holds them; its value is its
        // offset into the view.
        std::vector<TTrendSample> samples;
        std::vector<TTrendColumn> expected(size_t(v.width));
        for (int64_t o = 0; o < v.length; ++o) {
            samples.push_back(V(v.from + o, int32_t(o)));
            // The offset is never negative, so integer division rounds down as floor does. For 7
            // ms in 5 columns the offsets 0 to 6 go to columns 0, 0, 1, 2, 2, 3, 4. Multiplying
            // before dividing matters: 7 / 5 first would lose the uneven edges.
            TTrendColumn& col = expected[size_t(o * v.width / v.length)];
            if (col.count == 0)
                col.min = col.first = int32_t(o);
            // Values rise with time here, so the newest reading is both the largest and the last,
            // and the first one stays the smallest.
            col.max = col.last = int32_t(o);
            ++col.count;
        }
        const std::vector<TTrendColumn> got =
            Decimate(samples, {v.from, v.from + v.length}, v.width);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t c = 0; c < got.size(); ++c)
            EXPECT_EQ(got[c], expected[c]) << "column " << c;
    }
    // The smallest case by hand: 10 ms in 3 columns are 0..3, 4..6 and 7..9.
    EXPECT_EQ(
        Decimate({V(3, 3), V(4, 4), V(6, 6), V(7, 7)}, {0, 10}, 3),
        (std::vector<TTrendColumn>{Col(1, 3, 3, 3, 3), Col(2, 4, 6, 4, 6), Col(1, 7, 7, 7, 7)}));
}

// One row of the table for ConnectedRuns. A run is given by the indexes of its first and last
// column, both included.
struct TRunsCase {
    std::string name;
    std::vector<TTrendColumn> columns;
    std::vector<TTrendRun> expected;
};

// A line is broken by a gap after the left column's values, before the right column's values, or
// in a column between them. Runs start and end on columns with values: value, empty, gap, empty,
// value gives 0..0 and 4..4, leaving out the empty columns beside the gap.
const std::vector<TRunsCase> RunsCases = {
    {"nothing", {Empty(), Empty()}, {}},
    {"values everywhere: one line",
     {Col(1, 1, 1, 1, 1), Col(1, 2, 2, 2, 2), Col(1, 3, 3, 3, 3)},
     {{0, 2}}},
    {"columns without readings are bridged",
     {Col(1, 1, 1, 1, 1), Empty(), Empty(), Col(1, 2, 2, 2, 2)},
     {{0, 3}}},
    {"a gap column breaks the line",
     {Col(1, 1, 1, 1, 1), GapOnly(), Col(1, 2, 2, 2, 2), Col(1, 3, 3, 3, 3)},
     {{0, 0}, {2, 3}}},
    {"a gap after the values of a column breaks it from the next",
     {Col(1, 1, 1, 1, 1, false, true), Col(1, 2, 2, 2, 2)},
     {{0, 0}, {1, 1}}},
    {"a gap before the values of a column breaks it from the previous",
     {Col(1, 1, 1, 1, 1), Col(1, 2, 2, 2, 2), Col(1, 3, 3, 3, 3, true, false)},
     {{0, 1}, {2, 2}}},
    {"a gap among empty columns still breaks",
     {Col(1, 1, 1, 1, 1), Empty(), GapOnly(), Empty(), Col(1, 2, 2, 2, 2)},
     {{0, 0}, {4, 4}}},
};

TEST(DecimateTest, ConnectedRunsOfEachCase) {
    for (const TRunsCase& c : RunsCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConnectedRuns(c.columns), c.expected);
    }
}

TEST(DecimateTest, ValueRangeSkipsGapsAndEmptyColumns) {
    int32_t lo = 0, hi = 0;
    // Without a single value there is no range, which the return value tells; lo and hi are not
    // checked then.
    EXPECT_FALSE(ValueRange({Empty(), GapOnly()}, lo, hi));
    // The range spans both columns with values: -4 comes from the first, 9 from the second.
    // ASSERT, because lo and hi mean nothing after a false result.
    ASSERT_TRUE(ValueRange({GapOnly(), Col(2, -4, 3, 3, -4), Empty(), Col(1, 9, 9, 9, 9)}, lo, hi));
    EXPECT_EQ(lo, -4);
    EXPECT_EQ(hi, 9);
}
} // namespace
