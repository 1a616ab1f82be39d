/*
 * Builds one complete reading from a time, a raw number and a state, filling in the volts and the
 * display text that go with them.
 */
#include "tests/trend/TrendReadings.h"

TReading MakeReading(int64_t ms, int16_t raw, TReadingState state) {
    TReading r;
    r.time = TReading::Clock::time_point(std::chrono::milliseconds(ms));
    r.raw = raw;
    r.volts = int32_t(raw) * 10;
    r.state = state;
    r.shown = raw;
    r.distance = 10;
    r.mode = 0;
    switch (state) {
    case TReadingState::Value:
        r.text = QString::number(r.volts) + QLatin1Char('V');
        break;
    case TReadingState::OverRange:
        r.text = QStringLiteral("OVER RANGE");
        break;
    // Both states share one text, so only the state tells them apart.
    case TReadingState::NoDataOutput:
    case TReadingState::NoConnection:
        r.text = QStringLiteral("- - - ");
        break;
    }
    return r;
}
