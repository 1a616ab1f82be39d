// One limit alarm of this session as the alarms list shows it, and the list as text and CSV.
#pragma once

#include "alarm/AlarmDetector.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TAlarmRecord {
    TAlarmLimit limit = TAlarmLimit::Upper;
    int64_t startMs = 0;          // the lamp turned red
    std::optional<int64_t> endMs; // empty while it runs
    int32_t limitValue = 0;       // in the unit shown at the start
    int32_t extremeValue = 0;     // the farthest value beyond the limit, same unit
    int64_t extremeMs = 0;        // when it was first shown
    QString unit;                 // "V", or empty for the sensor's numbers
    QString port;                 // the port's name as texts show it

    QString LimitText() const { return QString::number(limitValue) + unit; }
    QString ExtremeText() const { return QString::number(extremeValue) + unit; }
};

// "Upper" or "Lower".
QString LimitName(TAlarmLimit limit);
// "upper" or "lower", as the CSV and the hook name the limit whatever the language.
const char* LimitKey(TAlarmLimit limit);
// Local date and time with the offset, as the recordings write it, for the CSV and the hook.
std::string AlarmIsoTime(int64_t ms);
// Local date and time to the millisecond, as the alarms list shows them.
QString AlarmTimeText(int64_t ms);

// A header line and one line per alarm, the fields separated by tabs, for the clipboard.
QString AlarmsText(const std::vector<TAlarmRecord>& records);
// A header row and one row per alarm, UTF-8, LF line ends; times as a recording writes them.
std::string AlarmsCsv(const std::vector<TAlarmRecord>& records);
