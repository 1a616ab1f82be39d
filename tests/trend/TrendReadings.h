// Readings as the polling cycle hands them on, for feeding the trend in tests.
#pragma once

#include "platform/Reading.h"

#include <cstdint>

// A reading at ms milliseconds since the epoch: a value (volts = raw * 10, as at distance 10
// in average mode) or, for any other state, the text the main window shows for it.
TReading MakeReading(int64_t ms, int16_t raw, TReadingState state = TReadingState::Value);
