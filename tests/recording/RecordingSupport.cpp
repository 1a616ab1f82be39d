/*
 * Builds readings from arguments alone, so that a test can work out the exact line it expects.
 * TFixedZone brackets a test's local times; TZ belongs to the whole process, so nested zones must
 * end in reverse order. FileLines splits a written file again to count its lines and spot a
 * cut-off one.
 */
#include "tests/recording/RecordingSupport.h"

#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <ctime>

TReading ReadingAt(long long epochMs, TReadingState state, int16_t raw, int32_t volts,
                   const char* text, int16_t distance, int16_t mode) {
    TReading r;
    r.time = TReading::Clock::time_point(std::chrono::milliseconds(epochMs));
    r.state = state;
    r.raw = raw;
    r.volts = volts;
    r.shown = raw;
    r.text = QString::fromUtf8(text);
    r.distance = distance;
    r.mode = mode;
    return r;
}

TReading NthReading(int n) {
    // Runs from -1000 to 999 and then starts again, while the time goes on by 100 ms a reading: n
    // = 0 gives raw -1000 and the text -10000V.
    const int16_t raw = int16_t(n % 2000 - 1000);
    const std::string text = std::to_string(raw * 10) + "V";
    return ReadingAt(1798757999999LL + 100LL * n, TReadingState::Value, raw, raw * 10, text.c_str(),
                     int16_t(n % 7), int16_t(n % 3));
}

TFixedZone::TFixedZone(const char* tz) {
    // The old text is copied because setenv may invalidate the pointer from getenv; FHad tells an
    // unset TZ from an empty one.
    const char* old = std::getenv("TZ");
    FHad = old != nullptr;
    if (old)
        FOld = old;
    setenv("TZ", tz, 1);
    tzset();
}

TFixedZone::~TFixedZone() {
    if (FHad)
        setenv("TZ", FOld.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

std::vector<std::string> FileLines(const std::string& path, bool* whole) {
    const std::string bytes = ReadFileBytes(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    *whole = true;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        // Bytes "a", LF, "b" give two lines and *whole false; an empty file gives no lines and
        // leaves it true.
        if (end == std::string::npos) {
            *whole = false;
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
