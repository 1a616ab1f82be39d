// A reading as a CSV line: the time with its offset, the quoting, the fields of each state.
#include "recording/RecordFormat.h"
#include "tests/recording/RecordingSupport.h"

#include <clocale>
#include <gtest/gtest.h>

TEST(RecordFormat, LocalTimeWithMillisecondsAndOffset) {
    const struct {
        const char* tz;
        long long epochMs;
        const char* expected;
    } cases[] = {
        {"UTC0", 1798757999999LL, "2026-12-31T22:59:59.999+00:00"},
        // Central European time on both sides of the spring change.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1774745999950LL, "2026-03-29T01:59:59.950+01:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1774746000050LL, "2026-03-29T03:00:00.050+02:00"},
        // The new year in local time only; offsets west of UTC and of half an hour.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1798757999999LL, "2026-12-31T23:59:59.999+01:00"},
        {"EST5", 1798757999999LL, "2026-12-31T17:59:59.999-05:00"},
        {"NST3:30", 1798757999999LL, "2026-12-31T19:29:59.999-03:30"},
        {"IST-5:30", 1798757999999LL, "2027-01-01T04:29:59.999+05:30"},
        // Before 1970 the milliseconds still count forward within their second.
        {"UTC0", -500, "1969-12-31T23:59:59.500+00:00"},
        {"UTC0", 0, "1970-01-01T00:00:00.000+00:00"},
    };
    for (const auto& c : cases) {
        TFixedZone zone(c.tz);
        const TReading r = ReadingAt(c.epochMs, TReadingState::Value, 0, 0, "");
        EXPECT_EQ(IsoLocalTime(r.time), c.expected) << c.tz << " " << c.epochMs;
    }
}

TEST(RecordFormat, FieldQuoting) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1230V", "1230V"},
        {"", ""},
        {"OVER RANGE", "OVER RANGE"}, // a blank inside needs no quotes
        {"- - - ", "\"- - - \""},     // a blank at an end is kept by quoting
        {" x", "\" x\""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"\xC2\xB5V", "\xC2\xB5V"}, // UTF-8 passes as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

TEST(RecordFormat, EveryStateAsALine) {
    TFixedZone zone("UTC0");
    const long long t = 1798757999999LL;
    const struct {
        TReading reading;
        const char* line;
    } cases[] = {
        {ReadingAt(t, TReadingState::Value, 123, 1230, "1230V", 10, 0),
         "2026-12-31T22:59:59.999,123,1230,1230V,value,10,0\n"},
        {ReadingAt(t, TReadingState::Value, -12, -120, "-120V", 5, 1),
         "2026-12-31T22:59:59.999,-12,-120,-120V,value,5,1\n"},
        // Volts stay empty whatever number the reading carries when it is not a value.
        {ReadingAt(t, TReadingState::OverRange, 32767, 99, "OVER RANGE", 20, 2),
         "2026-12-31T22:59:59.999,32767,,OVER RANGE,over range,20,2\n"},
        {ReadingAt(t, TReadingState::NoDataOutput, 0, 7, "- - - ", 10, 0),
         "2026-12-31T22:59:59.999,0,,\"- - - \",no data output,10,0\n"},
        {ReadingAt(t, TReadingState::NoConnection, 0, 7, "- - - ", 10, 0),
         "2026-12-31T22:59:59.999,0,,\"- - - \",no connection,10,0\n"},
    };
    const TCsvFormat csv;
    EXPECT_EQ(csv.Header(), "time,raw,volts,text,state,distance,mode\n");
    for (const auto& c : cases) {
        std::string expected = c.line;
        expected.insert(23, "+00:00"); // behind the milliseconds
        EXPECT_EQ(csv.Line(c.reading), expected);
    }
}

TEST(RecordFormat, NumbersIgnoreTheLocale) {
    // A locale with ',' decimals and '.' thousands must not reach the numbers.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale installed";
    TFixedZone zone("UTC0");
    const std::string line =
        TCsvFormat().Line(ReadingAt(0, TReadingState::Value, -1234, -12340, "-12340V", 1000, 2));
    std::setlocale(LC_ALL, "");
    EXPECT_EQ(line, "1970-01-01T00:00:00.000+00:00,-1234,-12340,-12340V,value,1000,2\n");
}
