// The visible readings as a file in the recording's own format (CSV unless told otherwise).
#pragma once

#include <string>

class TRecordFormat;
class TTrendRing;
struct TTimeView;

// The format's header and one line per point of the ring inside the view.
std::string TrendCsv(const TTrendRing& ring, TTimeView view, const TRecordFormat& format);
