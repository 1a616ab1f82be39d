// Data units <-> volts, the interval table and the scale rules.
#include "sensor/SensorSettings.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// The reverse test reuses this struct with the roles swapped: there value holds the volts and
// volts the expected data.
struct DataToV {
    int16_t value, distance, mode;
    int32_t volts;
};

// The rows pin a factor per distance band: 10 up to 10 mm, 20 up to 20, 30 up to 30, 40 above
// that. Mode 2 ignores the distance and uses 2, so -3 at 25 mm is -90 V in mode 0 but -6 V in mode
// 2. An unknown mode such as 5 uses the bands.
TEST(ConversionTest, DataToVoltsByBandAndMode) {
    const DataToV cases[] = {
        {-3, 25, 0, -90},
        {-3, 25, 2, -6},
        {7, 0, 1, 70},
        {12, 30, 0, 360},
        {12, 31, 0, 480},
        {12, 31, 5, 480},
        {1, 10, 0, 10},
        {1, 11, 0, 20},
        {1, 20, 1, 20},
        {1, 21, 0, 30},
        {1, 41, 0, 40},
        {1, 50, 0, 40},
        {1, -8, 0, 10},
        {-999, 2, 2, -1998},
        // Reported distances beyond the bands take the nearest band.
        {1, 51, 0, 40},
        {1, 300, 0, 40},
        {1, -9, 0, 10},
        {1, -300, 0, 10},
        // Real readings overflow 16 bits once converted: the result must not wrap.
        {900, 40, 0, 36000},
        {-999, 50, 0, -39960},
        {32767, 50, 0, 32767 * 40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChgDataToV(c.value, c.distance, c.mode), c.volts)
            << c.value << " at " << c.distance << " mm, mode " << c.mode;
}

// The division drops the fraction on both sides of zero: -55 V at 25 mm is -55 / 30 = -1.83, which
// must give -1 and not -2.
TEST(ConversionTest, VoltsToDataTruncatesTowardZero) {
    const DataToV cases[] = {
        {1235, 10, 0, 123},  {-1235, 10, 0, -123},   {1235, 11, 0, 61},  {5, 2, 2, 2},
        {-5, 2, 2, -2},      {-55, 25, 0, -1},       {1230, 10, 0, 123}, {9, 5, 0, 0},
        {32767, 50, 0, 819}, {-32768, 2, 2, -16384},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChgVToData(c.value, c.distance, c.mode), c.volts)
            << c.value << " V at " << c.distance << " mm, mode " << c.mode;
    // Round trip loses the remainder.
    EXPECT_EQ(ChgDataToV(ChgVToData(1235, 10, 0), 10, 0), 1230);
}

// Both directions fall back to entry 0: an index outside 0 to 3 reads "1000", and a time that is
// not in the table, such as 250, gives index 0.
TEST(ConversionTest, IntervalTableBothWays) {
    const std::pair<int, const char*> texts[] = {{0, "1000"}, {1, "500"},   {2, "200"}, {3, "100"},
                                                 {4, "1000"}, {-1, "1000"}, {9, "1000"}};
    for (const auto& [index, text] : texts)
        EXPECT_STREQ(IntervalText(index), text) << index;
    const std::pair<int, int> indexes[] = {{100, 3}, {200, 2}, {500, 1}, {1000, 0},
                                           {250, 0}, {0, 0},   {-100, 0}};
    for (const auto& [ms, index] : indexes)
        EXPECT_EQ(IntervalIndex(ms), index) << ms;
}

// Distance 0 has a full scale of 0 although ChgDataToV puts it in the first band, so the
// comparison of the two functions below starts at 1.
TEST(ConversionTest, FullScaleAndMarkerOffset) {
    const std::pair<int16_t, int32_t> scale[] = {{10, 5000},  {1, 5000},   {11, 10000},
                                                 {20, 10000}, {21, 15000}, {31, 20000},
                                                 {50, 20000}, {0, 0},      {99, 20000}};
    for (const auto& [d, n] : scale)
        EXPECT_EQ(FullScaleValue(d, 0), n) << d;
    // Mode 2 has one scale for these distances, 0 included: 500 units times 2.
    for (int16_t d : {0, 2, 10, 50})
        EXPECT_EQ(FullScaleValue(d, 2), 1000) << d;
    // For every distance in the bands the label names 500 units in volts.
    for (int16_t d = 1; d <= 50; ++d)
        EXPECT_EQ(FullScaleValue(d, 1), ChgDataToV(500, d, 1)) << d;

    // The offset is the limit divided by 5 and cut toward zero, so -7 gives -1, -4 gives 0 and 999
    // gives 199.
    const std::pair<int16_t, int> markers[] = {{250, 50},  {-7, -1},     {-4, 0},
                                               {500, 100}, {-500, -100}, {999, 199}};
    for (const auto& [limit, offset] : markers)
        EXPECT_EQ(MarkerOffset(limit), offset) << limit;
}

TEST(ConversionTest, ModeNames) {
    EXPECT_STREQ(ModeName(0), "Average data mode");
    EXPECT_STREQ(ModeName(1), "Real data mode");
    EXPECT_STREQ(ModeName(2), "IB monitor mode");
    // An unknown mode has no name, so callers must be ready for a null pointer.
    EXPECT_EQ(ModeName(3), nullptr);
    EXPECT_STREQ(MonitorModeItem(0), "Avg. data output");
    EXPECT_STREQ(MonitorModeItem(1), "Actual data output");
    EXPECT_STREQ(MonitorModeItem(2), "IB monitor");
}
} // namespace
