/*
 * Turns readings into alarm events with two independent state machines, one per limit. Feed hands
 * a value to Judge for the upper side, then for the lower, and a side goes from Idle through
 * Pending to Active and back to Idle. Durations are differences between input times, so readings
 * must come in time order. EndAll closes running alarms without a reading.
 */
#include "alarm/AlarmDetector.h"

#include <utility>

namespace {
// How far beyond its limit a value is; positive means beyond (the lamp is red).
int32_t Beyond(TAlarmLimit limit, int16_t value, const TAlarmInput& in) {
    // Upper limit 100 with value 103 gives 3, and lower limit -50 with value -53 gives 3 too. A
    // value on the limit gives 0, which is not beyond.
    return limit == TAlarmLimit::Upper ? int32_t(value) - in.upper : int32_t(in.lower) - value;
}
} // namespace

std::vector<TAlarmEvent> TAlarmDetector::Feed(const TAlarmInput& in, const TAlarmRule& rule) {
    std::vector<TAlarmEvent> out;
    switch (in.kind) {
    // A Pending side keeps its sinceMs, so this time counts toward the minimum duration, but the
    // start waits for the next Value.
    case TAlarmInput::TKind::Unchanged:
        break;
    case TAlarmInput::TKind::Pause:
        // The minimum duration is a stretch of readings that were seen: it starts again.
        for (TSide* side : {&FUpper, &FLower})
            if (side->state == TSide::TState::Pending)
                side->state = TSide::TState::Idle;
        break;
    case TAlarmInput::TKind::Value:
        Judge(FUpper, TAlarmLimit::Upper, in, rule, out);
        Judge(FLower, TAlarmLimit::Lower, in, rule, out);
        break;
    }
    return out;
}

void TAlarmDetector::Judge(TSide& side, TAlarmLimit limit, const TAlarmInput& in,
                           const TAlarmRule& rule, std::vector<TAlarmEvent>& out) {
    const int32_t beyond = Beyond(limit, in.shown, in);
    // Reads side at the moment of the call, so extreme and extremeMs must be updated first.
    auto event = [&](TAlarmEvent::TKind kind) {
        out.push_back({kind, limit, in.ms, side.sinceMs, in.shown, side.extreme, side.extremeMs});
    };
    // An equal value is not farther, so extremeMs stays at the first time the extreme was shown.
    auto farther = [&] { return Beyond(limit, in.shown, in) > Beyond(limit, side.extreme, in); };
    switch (side.state) {
    case TSide::TState::Idle:
        if (beyond <= 0)
            return;
        side.state = TSide::TState::Pending;
        side.sinceMs = in.ms;
        side.extreme = in.shown;
        side.extremeMs = in.ms;
        break;
    case TSide::TState::Pending:
        // Not started yet: the lamp going green again is the end of it.
        if (beyond <= 0) {
            side.state = TSide::TState::Idle;
            return;
        }
        if (farther()) {
            side.extreme = in.shown;
            side.extremeMs = in.ms;
        }
        break;
    case TSide::TState::Active:
        // With upper limit 100 and hysteresis 5 the alarm ends at 95; 96 gives -4 and it goes on.
        if (beyond <= -int32_t(rule.hysteresis)) {
            side.state = TSide::TState::Idle;
            event(TAlarmEvent::TKind::Ended);
        } else if (farther()) {
            side.extreme = in.shown;
            side.extremeMs = in.ms;
            event(TAlarmEvent::TKind::Extreme);
        }
        return;
    }
    // With a duration of 0, the reading that leaves Idle starts the alarm in the same call.
    if (in.ms - side.sinceMs >= rule.minDurationMs) {
        side.state = TSide::TState::Active;
        event(TAlarmEvent::TKind::Started);
    }
}

std::vector<TAlarmEvent> TAlarmDetector::EndAll(int64_t ms) {
    std::vector<TAlarmEvent> out;
    for (auto [side, limit] :
         {std::pair{&FUpper, TAlarmLimit::Upper}, std::pair{&FLower, TAlarmLimit::Lower}}) {
        // There is no reading here, so the extreme also fills the event's value.
        if (side->state == TSide::TState::Active)
            out.push_back({TAlarmEvent::TKind::Ended, limit, ms, side->sinceMs, side->extreme,
                           side->extreme, side->extremeMs});
        side->state = TSide::TState::Idle;
    }
    return out;
}

bool TAlarmDetector::Active(TAlarmLimit limit) const {
    return (limit == TAlarmLimit::Upper ? FUpper : FLower).state == TSide::TState::Active;
}
