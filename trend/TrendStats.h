// Statistics of the readings: count, mean, standard deviation, the extremes with their times and
// the share within the limits, over any time window of the ring and since the start (or the
// last clear). Sums are kept in exact integer arithmetic, so the mean and spread of a million
// readings are as exact as a double can hold them, whatever the offset. The ring is summed in
// blocks of BlockSize readings as they come, so a window costs its blocks and at most two
// blocks' worth of single readings, however many it spans.
#pragma once

#include "trend/TrendRing.h"

#include <cstdint>
#include <deque>

// One unit's values.
struct TMoments {
    uint64_t n = 0;
    int64_t sum = 0;
    __int128 squares = 0;
    int32_t min = 0, max = 0;
    int64_t minMs = 0, maxMs = 0; // the first time each was read

    void Add(int32_t v, int64_t ms) {
        if (n == 0 || v < min) {
            min = v;
            minMs = ms;
        }
        if (n == 0 || v > max) {
            max = v;
            maxMs = ms;
        }
        ++n;
        sum += v;
        squares += __int128(v) * v;
    }
    // other's readings all came after these.
    void Merge(const TMoments& other);
    double Mean() const;
    // The sample standard deviation (n - 1); 0 for fewer than two values.
    double StdDev() const;
};

struct TTrendStatsFigures {
    TMoments volts, raw;
    uint64_t overRange = 0, noDataOutput = 0, noConnection = 0;
    uint64_t judged = 0, within = 0; // values read while the limits were known

    void Add(const TTrendPoint& p);
    void Merge(const TTrendStatsFigures& other);
    const TMoments& Values(TTrendUnit unit) const {
        return unit == TTrendUnit::Volts ? volts : raw;
    }
    // Within the limits, of the values judged; negative when none was.
    double Yield() const { return judged == 0 ? -1.0 : double(within) / double(judged); }
};

class TTrendStats {
public:
    static constexpr uint64_t BlockSize = 1024;
    explicit TTrendStats(const TTrendRing& ring) : FRing(ring) {}

    // The ring's newest point has just been pushed.
    void Take();
    // "Clear statistics": the figures since start begin again; the ring is left as it is.
    void ClearSince(int64_t nowMs);

    const TTrendStatsFigures& Since() const { return FSince; }
    // 0 until the first clear.
    int64_t SinceMs() const { return FSinceMs; }
    // The ring's readings in [from, to).
    TTrendStatsFigures Window(int64_t from, int64_t to) const;
    // The ring's points i0 up to i1.
    TTrendStatsFigures Range(size_t i0, size_t i1) const;

private:
    const TTrendRing& FRing;
    TTrendStatsFigures FSince;
    int64_t FSinceMs = 0;
    std::deque<TTrendStatsFigures> FBlocks; // block k holds pushes k*BlockSize and on
    uint64_t FFirstBlock = 0;
};
