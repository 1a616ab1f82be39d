/*
 * Formats alarm records in two ways: a translated, tab-separated table for people and a CSV with
 * fixed names for programs. Both walk the records in the order given and write one line each after
 * a header. A record without an end time is still running, which the table says in words and the
 * CSV shows as an empty field.
 */
#include "alarm/AlarmRecord.h"

#include "recording/RecordFormat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <chrono>

namespace {
// The texts of this file, under the catalogues' context "AlarmRecord".
struct TRecordTexts {
    Q_DECLARE_TR_FUNCTIONS(AlarmRecord)
};

} // namespace

std::string AlarmIsoTime(int64_t ms) {
    return IsoLocalTime(TReading::Clock::time_point(std::chrono::milliseconds(ms)));
}

const char* LimitKey(TAlarmLimit limit) {
    return limit == TAlarmLimit::Upper ? "upper" : "lower";
}

QString LimitName(TAlarmLimit limit) {
    return limit == TAlarmLimit::Upper ? TRecordTexts::tr("Upper") : TRecordTexts::tr("Lower");
}

QString AlarmTimeText(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString AlarmsText(const std::vector<TAlarmRecord>& records) {
    // The header is translated as one string, so a translation must keep its six tabs and the line
    // end to stay over the right columns.
    QString text = TRecordTexts::tr("Start\tEnd\tLimit\tLimit value\tExtreme\tExtreme at\tPort\n");
    for (const TAlarmRecord& r : records) {
        // The order must match the header above.
        const QStringList fields{AlarmTimeText(r.startMs),
                                 r.endMs ? AlarmTimeText(*r.endMs) : TRecordTexts::tr("running"),
                                 LimitName(r.limit),
                                 r.LimitText(),
                                 r.ExtremeText(),
                                 AlarmTimeText(r.extremeMs),
                                 r.port};
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

std::string AlarmsCsv(const std::vector<TAlarmRecord>& records) {
    std::string csv = "start,end,limit,limit_value,extreme,extreme_time,unit,port\n";
    for (const TAlarmRecord& r : records) {
        // The unit has a column of its own, so the numbers stay bare: a limit the table shows as
        // 5V is 5 here, with V under unit. Unit and port are texts and go through CsvField.
        csv += AlarmIsoTime(r.startMs) + ',' + (r.endMs ? AlarmIsoTime(*r.endMs) : std::string()) +
               ',' + LimitKey(r.limit) + ',' + std::to_string(r.limitValue) + ',' +
               std::to_string(r.extremeValue) + ',' + AlarmIsoTime(r.extremeMs) + ',' +
               CsvField(r.unit.toStdString()) + ',' + CsvField(r.port.toStdString()) + '\n';
    }
    return csv;
}
