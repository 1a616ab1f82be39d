#include "trend/TrendRing.h"

#include <algorithm>

int64_t ToMs(TReading::Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

TTrendRing::TTrendRing(size_t capacity) : FCapacity(std::max<size_t>(capacity, 1)) {
    // Taken whole at once: the pages are the system's until a point is written to them, and the
    // ring never copies itself into a block twice the size, leaving the old one behind as a hole.
    FPoints.reserve(FCapacity);
}

static_assert(sizeof(TTrendPoint) == 24, "a point fills its 24 bytes, no more");

void TTrendRing::Push(const TReading& reading, TLimitJudgement judged) {
    TTrendPoint p;
    p.ms = ToMs(reading.time);
    p.volts = reading.volts;
    p.raw = reading.raw;
    p.shown = reading.shown;
    p.state = uint8_t(reading.state);
    p.context = ContextOf(reading);
    p.judged = judged;
    ++FPushed;
    if (FPoints.size() < FCapacity) {
        FPoints.push_back(p);
        return;
    }
    FPoints[FHead] = p;
    FHead = (FHead + 1) % FCapacity;
}

void TTrendRing::Clear() {
    FPoints.clear();
    FHead = 0;
}

size_t TTrendRing::FirstAtOrAfter(int64_t ms) const {
    size_t lo = 0, hi = Size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (At(mid).ms < ms)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::pair<const TTrendPoint*, size_t> TTrendRing::Stretch(size_t i) const {
    if (i >= Size())
        return {nullptr, 0};
    const size_t at = (FHead + i) % FPoints.size();
    const size_t toEnd = FPoints.size() - at;
    return {FPoints.data() + at, std::min(toEnd, Size() - i)};
}

TReading TTrendRing::ReadingAt(size_t i) const {
    const TTrendPoint& p = At(i);
    const TContext& c = FContexts[p.context];
    TReading r;
    r.time = TReading::Clock::time_point(std::chrono::milliseconds(p.ms));
    r.raw = p.raw;
    r.volts = p.volts;
    r.state = TReadingState(p.state);
    r.shown = p.shown;
    r.text = c.text;
    r.distance = c.distance;
    r.mode = c.mode;
    return r;
}

uint32_t TTrendRing::ContextOf(const TReading& reading) {
    // The texts a sensor can show are few (one per value and unit), so the table stays small.
    const TContext context{reading.text, reading.distance, reading.mode};
    const auto found = FContextIndex.constFind(context);
    if (found != FContextIndex.constEnd())
        return found.value();
    const auto index = uint32_t(FContexts.size());
    FContexts.push_back(context);
    FContextIndex.insert(context, index);
    return index;
}
