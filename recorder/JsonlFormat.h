// One JSON object per reading and line, with the same fields as the CSV recording: the form log
// shippers and time-series collectors take from a program's standard output.
#pragma once

#include "recording/RecordFormat.h"

#include <string>
#include <string_view>

class TJsonlFormat : public TRecordFormat {
public:
    // No header: every line stands alone.
    std::string Header() const override { return {}; }
    std::string Line(const TReading& reading) const override;
};

// text as a JSON string, quotes included; control characters escaped, UTF-8 left as it is.
std::string JsonString(std::string_view text);
