/*
 * Reduces readings in time order to one summary per pixel column and prepares those columns for
 * drawing. Both Decimate overloads feed a TColumnAccumulator, one from a plain vector, the other
 * directly from the ring. ConnectedRuns then splits the columns into lines at the gaps, and
 * ValueRange finds their extremes.
 */
#include "trend/Decimate.h"

#include "trend/TrendRing.h"

#include <algorithm>

TColumnAccumulator::TColumnAccumulator(TTimeView view, int width)
    : FView(view), FColumns(size_t(std::max(width, 0))) {
    // An empty or reversed view becomes 1 ms long, so Seek never divides by a zero length.
    if (FView.to <= FView.from)
        FView.to = FView.from + 1;
    if (!FColumns.empty()) {
        FCursorFrom = ColumnStart(0);
        FCursorTo = ColumnStart(1);
    }
}

// Needs at least one column, since size() - 1 would wrap around with none.
void TColumnAccumulator::Seek(int64_t ms) {
    if (ms >= FCursorTo && ms < ColumnStart(FCursor + 2)) {
        ++FCursor; // the next column: the usual step of samples in time order
    } else {
        // 128-bit product: a span of years times a wide window must not overflow.
        FCursor = size_t((__int128(ms - FView.from) * __int128(FColumns.size())) /
                         __int128(FView.Length()));
        FCursor = std::min(FCursor, FColumns.size() - 1);
    }
    FCursorFrom = ColumnStart(FCursor);
    FCursorTo = ColumnStart(FCursor + 1);
}

int64_t TColumnAccumulator::ColumnStart(size_t c) const {
    // Seek asks for up to two columns past the cursor, and those beyond the last begin at the
    // view's end.
    if (c >= FColumns.size())
        return FView.to;
    // The smallest offset whose column is c: ceil(c * L / W).
    const __int128 w = __int128(FColumns.size());
    // With L = 10 and W = 3 the columns start at 0, 4 and 7; Seek agrees, as 3 * 3 / 10 is 0 and 4
    // * 3 / 10 is 1.
    const __int128 product = __int128(c) * __int128(FView.Length());
    return FView.from + int64_t((product + w - 1) / w);
}

std::vector<TTrendColumn> Decimate(const std::vector<TTrendSample>& samples, TTimeView view,
                                   int width) {
    TColumnAccumulator acc(view, width);
    for (const TTrendSample& s : samples)
        acc.Add(s.ms, s.value, s.gap);
    return acc.Take();
}

std::vector<TTrendColumn> Decimate(const TTrendRing& ring, TTrendUnit unit, TTimeView view,
                                   int width) {
    TColumnAccumulator acc(view, width);
    size_t i = ring.FirstAtOrAfter(view.from);
    while (i < ring.Size()) {
        const auto [points, n] = ring.Stretch(i);
        for (size_t k = 0; k < n; ++k) {
            const TTrendPoint& p = points[k];
            // Points are in time order, so the first one past the view ends the work.
            if (p.ms >= view.to)
                return acc.Take();
            acc.Add(p.ms, p.Value(unit), !p.IsValue());
        }
        i += n;
    }
    return acc.Take();
}

std::vector<TTrendRun> ConnectedRuns(const std::vector<TTrendColumn>& columns) {
    std::vector<TTrendRun> runs;
    bool open = false;    // a run is open and may go on
    bool gapSeen = false; // a gap since the open run's last value
    for (int c = 0; c < int(columns.size()); ++c) {
        const TTrendColumn& col = columns[size_t(c)];
        if (!col.HasValue()) {
            // An empty column without a gap does not break the line.
            gapSeen = gapSeen || col.HasGap();
            continue;
        }
        if (open && !gapSeen && !col.gapBefore)
            runs.back().lastColumn = c;
        else
            runs.push_back({c, c});
        open = true;
        gapSeen = col.gapAfter;
    }
    return runs;
}

// Returns false and leaves min and max untouched when no column has a value.
bool ValueRange(const std::vector<TTrendColumn>& columns, int32_t& min, int32_t& max) {
    bool any = false;
    for (const TTrendColumn& col : columns) {
        if (!col.HasValue())
            continue;
        min = any ? std::min(min, col.min) : col.min;
        max = any ? std::max(max, col.max) : col.max;
        any = true;
    }
    return any;
}
