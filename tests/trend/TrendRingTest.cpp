// The ring of plotted readings: capacity, order, time search and the readings given back.
#include "trend/TrendRing.h"
#include "tests/trend/TrendReadings.h"
#include "trend/Decimate.h"

#include <gtest/gtest.h>

namespace {
// Twelve points go into a ring of five, so numbers 7 to 11 remain, at times 1700 to 2100. Pushed()
// also counts the seven that were overwritten.
TEST(TrendRingTest, KeepsTheNewestPointsInOrderOnceFull) {
    TTrendRing ring(5);
    for (int i = 0; i < 12; ++i)
        ring.Push(MakeReading(1000 + i * 100, int16_t(i)));
    ASSERT_EQ(ring.Size(), 5u);
    EXPECT_EQ(ring.Pushed(), 12u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(ring.At(i).raw, int16_t(7 + i));
    EXPECT_EQ(ring.Newest().raw, 11);
    // Time search across the wrap: 1000 + 9*100 is the third point kept.
    EXPECT_EQ(ring.FirstAtOrAfter(1900), 2u);
    // 1850 lies between two points, at 1800 and 1900, and the later one is the answer.
    EXPECT_EQ(ring.FirstAtOrAfter(1850), 2u);
    EXPECT_EQ(ring.FirstAtOrAfter(0), 0u);
    // Past the newest time the answer is Size(), an index with no point behind it.
    EXPECT_EQ(ring.FirstAtOrAfter(99999), 5u);
}

// Eleven points in a ring of seven drop the first four, so kept starts at i = 4. Number 7 is the
// one gap among those left. Width 1 puts all points into one column, while 50 leaves empty columns
// between them.
TEST(TrendRingTest, DecimationOverAWrappedRingMatchesTheSamePointsInARow) {
    TTrendRing ring(7);
    std::vector<TTrendSample> kept;
    for (int i = 0; i < 11; ++i) {
        const bool over = i % 4 == 3;
        const auto r = MakeReading(i * 10, int16_t(i * (i % 2 ? -1 : 1)),
                                   over ? TReadingState::OverRange : TReadingState::Value);
        ring.Push(r);
        if (i >= 4)
            kept.push_back({i * 10, r.volts, over});
    }
    for (int width : {1, 3, 7, 50}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(Decimate(ring, TTrendUnit::Volts, {0, 110}, width),
                  Decimate(kept, {0, 110}, width));
    }
    // The raw unit takes the sensor's numbers, not the volts.
    const auto raw = Decimate(ring, TTrendUnit::Raw, {100, 101}, 1);
    EXPECT_EQ(raw[0].min, 10);
    const auto volts = Decimate(ring, TTrendUnit::Volts, {100, 101}, 1);
    EXPECT_EQ(volts[0].min, 100);
}

TEST(TrendRingTest, GivesBackTheReadingsItWasGiven) {
    TTrendRing ring(3);
    TReading a = MakeReading(1234567, 123);
    TReading b = MakeReading(1234667, -999, TReadingState::OverRange);
    b.distance = 25;
    b.mode = 2;
    TReading c = MakeReading(1234767, 0, TReadingState::NoConnection);
    // This text is not the one its state normally gets, so the ring cannot pass by deriving the
    // text from the state.
    c.text = QStringLiteral("a, \"text\"");
    for (const TReading& r : {a, b, c, a})
        ring.Push(r);
    ASSERT_EQ(ring.Size(), 3u);
    const TReading expected[] = {b, c, a};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TReading got = ring.ReadingAt(i);
        EXPECT_EQ(got.time, expected[i].time);
        EXPECT_EQ(got.raw, expected[i].raw);
        EXPECT_EQ(got.volts, expected[i].volts);
        EXPECT_EQ(got.state, expected[i].state);
        EXPECT_EQ(got.shown, expected[i].shown);
        EXPECT_EQ(got.text, expected[i].text);
        EXPECT_EQ(got.distance, expected[i].distance);
        EXPECT_EQ(got.mode, expected[i].mode);
    }
}

// Five points more than the capacity push out times 0 to 4, so the oldest left is at 5 ms.
TEST(TrendRingTest, HoldsAMillionPointsInTwentyFourBytesEach) {
    static_assert(sizeof(TTrendPoint) <= 24, "a full ring must stay within 24 MB");
    TTrendRing ring;
    EXPECT_EQ(ring.Capacity(), 1000000u);
    for (int i = 0; i < 1000005; ++i)
        ring.Push(MakeReading(i, int16_t(i % 1000)));
    EXPECT_EQ(ring.Size(), 1000000u);
    EXPECT_EQ(ring.At(0).ms, 5);
    EXPECT_EQ(ring.Newest().ms, 1000004);
}
} // namespace
