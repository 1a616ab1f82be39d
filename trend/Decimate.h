// Reducing many readings to one column per pixel: the smallest and largest value of each
// column, and where a gap (over range, no data output, no connection) breaks the line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class TTrendRing;
enum class TTrendUnit;

// A time window [from, to) in milliseconds since the epoch.
struct TTimeView {
    int64_t from = 0;
    int64_t to = 1;
    int64_t Length() const { return to - from; }
    bool operator==(const TTimeView& o) const { return from == o.from && to == o.to; }
};

struct TTrendColumn {
    int count = 0; // values in the column
    int32_t min = 0, max = 0;
    int32_t first = 0, last = 0; // the column's first and last value in time
    bool gapBefore = false;      // a gap came before its first value (or it holds gaps only)
    bool gapAfter = false;       // a gap came after its first value

    bool HasValue() const { return count > 0; }
    bool HasGap() const { return gapBefore || gapAfter; }
    bool operator==(const TTrendColumn& o) const {
        return count == o.count && min == o.min && max == o.max && first == o.first &&
               last == o.last && gapBefore == o.gapBefore && gapAfter == o.gapAfter;
    }
};

struct TTrendSample {
    int64_t ms;
    int32_t value;
    bool gap;
};

// Column c of width columns covers [from + c*L/width, from + (c+1)*L/width). Samples outside
// the view are left out.
class TColumnAccumulator {
public:
    TColumnAccumulator(TTimeView view, int width);
    void Add(int64_t ms, int32_t value, bool gap) {
        if (FColumns.empty() || ms < FView.from || ms >= FView.to)
            return;
        if (ms < FCursorFrom || ms >= FCursorTo)
            Seek(ms);
        TTrendColumn& col = FColumns[FCursor];
        if (gap) {
            if (col.count == 0)
                col.gapBefore = true;
            else
                col.gapAfter = true; // stays after a later value: the line to the next breaks
            return;
        }
        if (col.count == 0) {
            col.min = col.max = col.first = value;
        } else {
            col.min = std::min(col.min, value);
            col.max = std::max(col.max, value);
        }
        col.last = value;
        ++col.count;
    }
    const std::vector<TTrendColumn>& Columns() const { return FColumns; }
    std::vector<TTrendColumn> Take() { return std::move(FColumns); }

private:
    void Seek(int64_t ms);
    // Where column c starts: the first millisecond whose column is c.
    int64_t ColumnStart(size_t c) const;

    TTimeView FView;
    std::vector<TTrendColumn> FColumns;
    // Samples mostly come in time order: the column of the last one and where the next
    // starts save a division per sample.
    size_t FCursor = 0;
    int64_t FCursorFrom = 0, FCursorTo = 0;
};

std::vector<TTrendColumn> Decimate(const std::vector<TTrendSample>& samples, TTimeView view,
                                   int width);
// The same over the ring's points in the given unit, visiting only those inside the view.
std::vector<TTrendColumn> Decimate(const TTrendRing& ring, TTrendUnit unit, TTimeView view,
                                   int width);

// A stretch of columns joined by one line: no gap between or inside them. Columns without
// any reading inside a run are bridged (readings sparser than pixels).
struct TTrendRun {
    int firstColumn;
    int lastColumn;
    bool operator==(const TTrendRun& o) const {
        return firstColumn == o.firstColumn && lastColumn == o.lastColumn;
    }
};
std::vector<TTrendRun> ConnectedRuns(const std::vector<TTrendColumn>& columns);

// Smallest and largest value over all columns; false when none has a value.
bool ValueRange(const std::vector<TTrendColumn>& columns, int32_t& min, int32_t& max);
