/*
 * Finds the first point by binary search and stops at the first one past the view, which relies on
 * times rising through the ring.
 */
#include "trend/TrendCsv.h"

#include "recording/RecordFormat.h"
#include "trend/Decimate.h"
#include "trend/TrendRing.h"

std::string TrendCsv(const TTrendRing& ring, TTimeView view, const TRecordFormat& format) {
    std::string out = format.Header();
    for (size_t i = ring.FirstAtOrAfter(view.from); i < ring.Size(); ++i) {
        if (ring.At(i).ms >= view.to)
            break;
        out += format.Line(ring.ReadingAt(i));
    }
    return out;
}
