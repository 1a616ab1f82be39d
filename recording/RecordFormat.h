// How a reading becomes one line of a recording. The formats know nothing of files or windows,
// so that the window and a program without one write the same bytes.
#pragma once

#include "platform/Reading.h"

#include <string>
#include <string_view>

class TRecordFormat {
public:
    virtual ~TRecordFormat() = default;
    // The first line of a file, with its line end; empty when the format has none.
    virtual std::string Header() const = 0;
    // One reading as one line, with its line end.
    virtual std::string Line(const TReading& reading) const = 0;
};

// Comma-separated values: a header row, fields quoted where they must be, UTF-8, LF line ends.
class TCsvFormat : public TRecordFormat {
public:
    std::string Header() const override;
    std::string Line(const TReading& reading) const override;
};

// Local date and time with milliseconds and the UTC offset in force at that time:
// "2026-12-22T14:05:09.123+01:00". Takes the time zone from TZ as the C library does.
std::string IsoLocalTime(TReading::Clock::time_point time);
// "value", "over range", "no data output", "no connection".
const char* StateName(TReadingState state);
// The field as it stands when it needs no quotes, else in double quotes with each quote doubled.
std::string CsvField(std::string_view text);
