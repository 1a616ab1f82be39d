// One JSON object per reading and line, with the same fields as the CSV recording: the form log
// shippers and time-series collectors take from a program's standard output.
#pragma once

#include "recording/RecordFormat.h"

#include <string>
#include <string_view>

// The reading's fields as a JSON object's members, without the braces:
// "time":"...","raw":12,"volts":120,"text":"120V","state":"value","distance":10,"mode":0
std::string JsonReadingFields(const TReading& reading);

class TJsonlFormat : public TRecordFormat {
public:
    // No header: every line stands alone.
    std::string Header() const override { return {}; }
    std::string Line(const TReading& reading) const override;
};

// text as a JSON string, quotes included; control characters escaped, UTF-8 left as it is.
std::string JsonString(std::string_view text);
