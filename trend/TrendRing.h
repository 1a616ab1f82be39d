// The readings the trend window plots, kept compactly in a ring of fixed capacity: the oldest
// go once it is full (1,000,000 points is about 28 hours at the 100 ms interval).
#pragma once

#include "platform/Reading.h"

#include <QHash>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

enum class TTrendUnit { Volts, Raw };

// A value against the sensor's limits in force when it was read.
enum class TLimitJudgement : uint8_t { Unknown, Within, Beyond };

// One reading in 24 bytes: the text, distance and mode change rarely and are shared.
struct TTrendPoint {
    int64_t ms = 0; // reading time, milliseconds since the epoch
    int32_t volts = 0;
    uint32_t context = 0; // index of its text, distance and mode
    int16_t raw = 0;
    int16_t shown = 0;
    uint8_t state = 0; // TReadingState
    TLimitJudgement judged = TLimitJudgement::Unknown;

    bool IsValue() const { return state == uint8_t(TReadingState::Value); }
    int32_t Value(TTrendUnit unit) const { return unit == TTrendUnit::Volts ? volts : raw; }
};

class TTrendRing {
public:
    static constexpr size_t DefaultCapacity = 1000000;
    explicit TTrendRing(size_t capacity = DefaultCapacity);

    void Push(const TReading& reading, TLimitJudgement judged = TLimitJudgement::Unknown);
    void Clear();

    size_t Size() const { return FPoints.size(); }
    size_t Capacity() const { return FCapacity; }
    // 0 is the oldest point kept.
    const TTrendPoint& At(size_t i) const { return FPoints[(FHead + i) % FPoints.size()]; }
    const TTrendPoint& Newest() const { return At(Size() - 1); }
    // Every point ever pushed, the dropped ones included: changes with each new reading.
    uint64_t Pushed() const { return FPushed; }
    // The first point at or after ms (Size() when none). Times are taken as rising.
    size_t FirstAtOrAfter(int64_t ms) const;
    // The longest stretch of points from i on that lies contiguous in memory (at least one
    // point when i < Size()): walking these is cheaper than At() for each point.
    std::pair<const TTrendPoint*, size_t> Stretch(size_t i) const;
    // The point as the reading it was made from.
    TReading ReadingAt(size_t i) const;
    // The distinct texts (with distance and mode) the points refer to: one for each the sensor
    // has shown, so this stops growing once every one has been seen.
    size_t Contexts() const { return FContexts.size(); }

private:
    struct TContext {
        QString text;
        int16_t distance;
        int16_t mode;
        bool operator==(const TContext& o) const {
            return distance == o.distance && mode == o.mode && text == o.text;
        }
        friend size_t qHash(const TContext& c, size_t seed = 0) {
            return qHashMulti(seed, c.text, c.distance, c.mode);
        }
    };
    uint32_t ContextOf(const TReading& reading);

    size_t FCapacity;
    size_t FHead = 0; // index of the oldest point once the ring is full
    uint64_t FPushed = 0;
    std::vector<TTrendPoint> FPoints;
    std::vector<TContext> FContexts;
    // Keyed by the contexts themselves, whose texts are shared with FContexts: a new reading
    // looks its context up without making a text of its own.
    QHash<TContext, uint32_t> FContextIndex;
};

int64_t ToMs(TReading::Clock::time_point time);
