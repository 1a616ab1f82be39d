// One reading as the polling cycle made it: the sensor's value with its time, and what the main
// window shows for it. Everything that follows the readings (the display, the log, a recording,
// a plot) takes these values from one stream instead of reading widgets back.
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

enum class TReadingState {
    Value,        // a number from the sensor
    OverRange,    // the sensor's over-range value
    NoDataOutput, // the sensor's data output is off: nothing to read
    NoConnection, // the port is gone or not open
};

struct TReading {
    using Clock = std::chrono::system_clock;
    Clock::time_point time; // when the reading was taken (millisecond resolution)
    int16_t raw = 0;        // the value the sensor sent, in data units
    int32_t volts = 0;      // raw in volts at the distance and mode in force
    TReadingState state = TReadingState::Value;
    int16_t shown = 0;    // what the display shows in data units: the reading or a hold
    QString text;         // the reading label's text: "1230V", "OVER RANGE", "- - - "
    int16_t distance = 0; // the sensor's distance in force, mm
    int16_t mode = 0;     // the sensor's operation mode in force
};

// Hands each reading to everyone who listens, in the order they started listening.
class TReadingStream {
public:
    using Listener = std::function<void(const TReading&)>;
    void Listen(Listener listener) { FListeners.push_back(std::move(listener)); }
    void Emit(const TReading& reading) const {
        for (const Listener& l : FListeners)
            l(reading);
    }

private:
    std::vector<Listener> FListeners;
};
