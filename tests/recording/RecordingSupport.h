// Readings made by hand at times the test chooses, a fixed time zone, and a look at a file
// that must hold only whole lines.
#pragma once

#include "platform/Reading.h"

#include <string>
#include <vector>

// A reading at the given milliseconds since 1970 (UTC).
TReading ReadingAt(long long epochMs, TReadingState state, int16_t raw, int32_t volts,
                   const char* text, int16_t distance = 10, int16_t mode = 0);
// The n-th reading of an endless run: its values and its time follow from n alone.
TReading NthReading(int n);

// Sets TZ for the life of the object and puts the old one back.
class TFixedZone {
public:
    explicit TFixedZone(const char* tz);
    ~TFixedZone();

private:
    bool FHad;
    std::string FOld;
};

// The file's lines without their LF; a last line without LF makes *whole false.
std::vector<std::string> FileLines(const std::string& path, bool* whole);
