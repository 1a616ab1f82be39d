// The simulated reading: it must give the program limits to cross and over-range to show.
#include "sim/Wave.h"

#include <gtest/gtest.h>

#include <vector>

using qysim::WaveGenerator;

namespace {

// Each call builds a new generator, so the list starts at the seed's first value and two calls
// with one seed can be compared sample by sample.
std::vector<int> Samples(unsigned seed, int count) {
    WaveGenerator wave(seed);
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(wave.Next());
    return out;
}

TEST(WaveTest, CrossesBothLimitsAndShowsOverRangeWithinBound) {
    for (unsigned seed : {1u, 2u, 77u, 4000000000u}) {
        const auto s = Samples(seed, WaveGenerator::MaxSamplesToBurst);
        bool above = false, below = false, over = false;
        for (int v : s) {
            above |= v > 300;
            // Over-range is a marker and not a low reading, so it is kept from passing as a
            // crossing of the lower limit.
            below |= v < -300 && v != WaveGenerator::OverRange;
            over |= v == WaveGenerator::OverRange;
        }
        EXPECT_TRUE(above) << "seed " << seed;
        EXPECT_TRUE(below) << "seed " << seed;
        EXPECT_TRUE(over) << "seed " << seed;
    }
}

TEST(WaveTest, EverySwingCrossesBothLimitsAndValuesStayInRange) {
    const auto s = Samples(5, 20 * WaveGenerator::PeriodSamples);
    // The windows lie end to end from sample 0 without overlap, 20 in all, and each must cross
    // both limits by itself.
    for (size_t start = 0; start + WaveGenerator::PeriodSamples <= s.size();
         start += WaveGenerator::PeriodSamples) {
        bool above = false, below = false;
        for (size_t i = start; i < start + WaveGenerator::PeriodSamples; ++i) {
            above |= s[i] > 300;
            below |= s[i] < -300 && s[i] != WaveGenerator::OverRange;
        }
        EXPECT_TRUE(above && below) << "swing from sample " << start;
    }
    int overRange = 0;
    for (int v : s) {
        if (v == WaveGenerator::OverRange) {
            ++overRange;
        } else {
            EXPECT_TRUE(v >= -998 && v <= 998) << v;
        }
    }
    // Now and then, not all the time.
    EXPECT_GE(overRange, 2000 / WaveGenerator::MaxSamplesToBurst);
    EXPECT_LT(overRange, 2000 / 10);
}

TEST(WaveTest, ChangesSlowlyBetweenSamples) {
    const auto s = Samples(9, 1000);
    for (size_t i = 1; i < s.size(); ++i) {
        // A step to or from the marker is no movement of the signal, so a lone over-range sample
        // takes two pairs out of the check.
        if (s[i] != WaveGenerator::OverRange && s[i - 1] != WaveGenerator::OverRange) {
            EXPECT_LT(std::abs(s[i] - s[i - 1]), 100) << "at sample " << i;
        }
    }
}

TEST(WaveTest, SeedFixesTheSequence) {
    EXPECT_EQ(Samples(3, 300), Samples(3, 300));
    // Without this a generator that ignored its seed would pass.
    EXPECT_NE(Samples(3, 300), Samples(4, 300));
}

TEST(WaveTest, CalibrateRemovesTheOffset) {
    // Calibration draws no random numbers, so a calibrated and an uncalibrated wave of the same
    // seed differ by exactly the removed offset; after it the wave is centred on zero.
    bool someOffset = false;
    for (unsigned seed : {11u, 12u, 13u, 14u}) {
        WaveGenerator plain(seed), calibrated(seed);
        calibrated.Calibrate();
        long sum = 0;
        int n = 0;
        int offset = 0;
        bool first = true;
        for (int i = 0; i < 3700; ++i) {
            const int a = plain.Next(), b = calibrated.Next();
            // Over-range must fall on the same samples in both waves, so the test of b below also
            // rules out a marker in a.
            ASSERT_EQ(a == WaveGenerator::OverRange, b == WaveGenerator::OverRange);
            if (b == WaveGenerator::OverRange)
                continue;
            // The first in-range pair sets the offset: 40 against 28 gives 12, and each later pair
            // must then differ by 12 too.
            if (first)
                offset = a - b;
            first = false;
            ASSERT_EQ(a - b, offset) << "seed " << seed << " sample " << i;
            sum += b;
            ++n;
        }
        someOffset |= offset != 0;
        EXPECT_NEAR(static_cast<double>(sum) / n, 0, 10) << "seed " << seed;
    }
    // One seed may start with no offset, but if all four did, the comparison would prove nothing
    // about Calibrate.
    EXPECT_TRUE(someOffset);
}

} // namespace
