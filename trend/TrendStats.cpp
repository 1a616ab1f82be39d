/*
 * Keeps running figures over the ring's readings, so that a long window need not be added up point
 * by point. Take() adds the newest point to the figures since the last clearing and to its block
 * of BlockSize readings; it must run once after each push, as it reads the ring's newest point and
 * push count. Window() turns times into indices, and Range() merges whole blocks and adds the
 * loose points at both ends.
 */
#include "trend/TrendStats.h"

#include <cmath>

void TMoments::Merge(const TMoments& o) {
    if (o.n == 0)
        return;
    // While n is 0 the stored extremes mean nothing and are replaced. On a tie the time already
    // held stays.
    if (n == 0 || o.min < min) {
        min = o.min;
        minMs = o.minMs;
    }
    if (n == 0 || o.max > max) {
        max = o.max;
        maxMs = o.maxMs;
    }
    n += o.n;
    sum += o.sum;
    squares += o.squares;
}

double TMoments::Mean() const {
    return n == 0 ? 0.0 : double(sum) / double(n);
}

double TMoments::StdDev() const {
    if (n < 2)
        return 0.0;
    // n * sum of squares - sum^2 is exact in 128 bits (n up to 2^40 values of 2^21 each), so the
    // variance loses nothing to cancellation, however large the mean against the spread.
    const __int128 n128 = __int128(n);
    // The values 1, 2 and 3 give 3 * 14 - 6 * 6 = 6, and 6 / (3 * 2) is a variance of 1.
    const __int128 spread = n128 * squares - __int128(sum) * sum;
    const long double variance = (long double)spread / ((long double)n * (long double)(n - 1));
    return double(std::sqrt(variance));
}

void TTrendStatsFigures::Add(const TTrendPoint& p) {
    switch (TReadingState(p.state)) {
    case TReadingState::Value:
        volts.Add(p.volts, p.ms);
        raw.Add(p.raw, p.ms);
        if (p.judged != TLimitJudgement::Unknown) {
            ++judged;
            // Unjudged values count in neither figure, so within cannot exceed judged.
            within += p.judged == TLimitJudgement::Within;
        }
        break;
    case TReadingState::OverRange:
        ++overRange;
        break;
    case TReadingState::NoDataOutput:
        ++noDataOutput;
        break;
    case TReadingState::NoConnection:
        ++noConnection;
        break;
    }
}

void TTrendStatsFigures::Merge(const TTrendStatsFigures& o) {
    volts.Merge(o.volts);
    raw.Merge(o.raw);
    overRange += o.overRange;
    noDataOutput += o.noDataOutput;
    noConnection += o.noConnection;
    judged += o.judged;
    within += o.within;
}

void TTrendStats::Take() {
    if (FRing.Size() == 0)
        return;
    const TTrendPoint& p = FRing.Newest();
    FSince.Add(p);
    // Numbered over all pushes, not by ring index, so a reading's block stays the same while older
    // points drop out.
    const uint64_t seq = FRing.Pushed() - 1;
    const uint64_t k = seq / BlockSize;
    if (FBlocks.empty())
        FFirstBlock = k;
    while (FFirstBlock + FBlocks.size() <= k)
        FBlocks.emplace_back();
    FBlocks[size_t(k - FFirstBlock)].Add(p);
    // Blocks whose readings have all left the ring are of no more use.
    const uint64_t firstKept = FRing.Pushed() - FRing.Size();
    // A block goes only when its last reading has left; until then it may hold dropped readings,
    // and Range() does not merge it.
    while (!FBlocks.empty() && (FFirstBlock + 1) * BlockSize <= firstKept) {
        FBlocks.pop_front();
        ++FFirstBlock;
    }
}

void TTrendStats::ClearSince(int64_t nowMs) {
    FSince = TTrendStatsFigures{};
    FSinceMs = nowMs;
}

TTrendStatsFigures TTrendStats::Window(int64_t from, int64_t to) const {
    return Range(FRing.FirstAtOrAfter(from), FRing.FirstAtOrAfter(to));
}

TTrendStatsFigures TTrendStats::Range(size_t i0, size_t i1) const {
    TTrendStatsFigures f;
    i1 = std::min(i1, FRing.Size());
    if (i0 >= i1)
        return f;
    const uint64_t firstKept = FRing.Pushed() - FRing.Size();
    // Were BlockSize 100, s0 = 250 and s1 = 620 would give kFrom 3 and kTo 6: 50 loose points,
    // blocks 3 to 5, then 20 loose points.
    const uint64_t s0 = firstKept + i0, s1 = firstKept + i1;
    // Whole blocks inside [s0, s1): all their readings are still in the ring, as s0 is.
    uint64_t kFrom = (s0 + BlockSize - 1) / BlockSize, kTo = s1 / BlockSize;
    if (kFrom < FFirstBlock)
        kFrom = FFirstBlock;
    if (kTo > FFirstBlock + FBlocks.size())
        kTo = FFirstBlock + FBlocks.size();
    // No whole block fits in the range, so the points are added singly.
    if (kFrom >= kTo) {
        for (size_t i = i0; i < i1; ++i)
            f.Add(FRing.At(i));
        return f;
    }
    for (uint64_t s = s0; s < kFrom * BlockSize; ++s)
        f.Add(FRing.At(size_t(s - firstKept)));
    for (uint64_t k = kFrom; k < kTo; ++k)
        f.Merge(FBlocks[size_t(k - FFirstBlock)]);
    for (uint64_t s = kTo * BlockSize; s < s1; ++s)
        f.Add(FRing.At(size_t(s - firstKept)));
    return f;
}
