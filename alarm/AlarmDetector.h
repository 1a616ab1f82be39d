// When a limit alarm starts and ends, from the values the main window shows: the same rule as
// the limit lamps (beyond the upper or lower limit, in data units), held for a minimum duration
// before it counts, and over only once the value is back inside by the hysteresis. Pure logic:
// the caller feeds one input per reading and acts on the events it gets back.
#pragma once

#include <cstdint>
#include <vector>

enum class TAlarmLimit { Upper, Lower };

struct TAlarmRule {
    int64_t minDurationMs = 0; // the lamp must stay red this long before the alarm starts
    int32_t hysteresis = 0;    // data units back inside the limit before the alarm ends
};

// One reading as the alarms see it.
struct TAlarmInput {
    enum class TKind {
        Value,     // a value shown: judged against the limits
        Unchanged, // over range shown: the lamps keep their state, and so do the alarms
        Pause,     // no port or data output off: nothing is judged, a waiting start is dropped
    };
    int64_t ms = 0;
    TKind kind = TKind::Value;
    int16_t shown = 0; // data units: the reading or the hold the display shows
    int16_t upper = 0, lower = 0;
};

struct TAlarmEvent {
    enum class TKind { Started, Extreme, Ended };
    TKind kind;
    TAlarmLimit limit;
    int64_t ms;        // when it happened: the reading that made it
    int64_t sinceMs;   // when the lamp turned red
    int16_t value;     // the value of that reading
    int16_t extreme;   // the farthest value beyond the limit so far
    int64_t extremeMs; // and when it was first shown
};

class TAlarmDetector {
public:
    std::vector<TAlarmEvent> Feed(const TAlarmInput& input, const TAlarmRule& rule);
    // Alarms switched off: every running alarm ends at ms, a waiting start is dropped.
    std::vector<TAlarmEvent> EndAll(int64_t ms);
    bool Active(TAlarmLimit limit) const;

private:
    struct TSide {
        enum class TState { Idle, Pending, Active } state = TState::Idle;
        int64_t sinceMs = 0;
        int16_t extreme = 0;
        int64_t extremeMs = 0;
    };
    void Judge(TSide& side, TAlarmLimit limit, const TAlarmInput& in, const TAlarmRule& rule,
               std::vector<TAlarmEvent>& out);
    TSide FUpper, FLower;
};
