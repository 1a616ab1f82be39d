/*
 * Turns a reading into a CSV row, and supplies the time and state texts that other formats can
 * share. Line joins the seven columns in the order that Header names them, so the two must change
 * together. Only the reading's text passes through CsvField; the time, numbers and state names
 * contain nothing that needs quotes.
 */
#include "recording/RecordFormat.h"

#include <cstdio>
#include <ctime>

std::string IsoLocalTime(TReading::Clock::time_point time) {
    using namespace std::chrono;
    // Floor, not truncation: a time before 1970 keeps its milliseconds positive.
    const auto ms = floor<milliseconds>(time.time_since_epoch()).count();
    long long seconds = ms / 1000;
    // The remainder takes the sign of ms, so one second is borrowed: -1 ms gives 0 s and -1, which
    // become -1 s and 999.
    long long milli = ms % 1000;
    if (milli < 0) {
        milli += 1000;
        --seconds;
    }
    const std::time_t t = std::time_t(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    // Seconds east of UTC become minutes, and the sign is split off so that hours and minutes
    // divide cleanly: -12600 gives -210, printed as -03:30.
    const int offsetMinutes = int(local.tm_gmtoff / 60);
    const int absMinutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    const int year = local.tm_year + 1900;
    char buf[64];
    // The fixed widths below hold a four-digit year and two-digit offset hours; anything beyond
    // goes through snprintf, which widens the field instead of dropping digits.
    if (year < 0 || year > 9999 || absMinutes / 60 > 99) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", year,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                      int(milli), offsetMinutes < 0 ? '-' : '+', absMinutes / 60, absMinutes % 60);
        return buf;
    }
    // Every row has one: the digits by hand cost a fraction of a formatted print.
    char* at = buf;
    // Fills width places from the right with leading zeros, then moves past them: 7 at width 3
    // gives 007. Higher digits that do not fit would be lost.
    auto digits = [&at](int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            at[i] = char('0' + value % 10);
        at += width;
    };
    digits(year, 4);
    *at++ = '-';
    digits(local.tm_mon + 1, 2);
    *at++ = '-';
    digits(local.tm_mday, 2);
    *at++ = 'T';
    digits(local.tm_hour, 2);
    *at++ = ':';
    digits(local.tm_min, 2);
    *at++ = ':';
    digits(local.tm_sec, 2);
    *at++ = '.';
    digits(int(milli), 3);
    *at++ = offsetMinutes < 0 ? '-' : '+';
    digits(absMinutes / 60, 2);
    *at++ = ':';
    digits(absMinutes % 60, 2);
    return std::string(buf, std::size_t(at - buf));
}

const char* StateName(TReadingState state) {
    switch (state) {
    case TReadingState::Value:
        return "value";
    case TReadingState::OverRange:
        return "over range";
    case TReadingState::NoDataOutput:
        return "no data output";
    case TReadingState::NoConnection:
        return "no connection";
    }
    return "";
}

std::string CsvField(std::string_view text) {
    // Blanks at either end are quoted too, so that no reader trims them off the shown text.
    const bool edgeBlank = !text.empty() && (text.front() == ' ' || text.back() == ' ');
    // A line break inside the text needs quotes too, or it would end the row early.
    if (!edgeBlank && text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    // Doubles each inner quote: a,"b" becomes "a,""b""".
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string TCsvFormat::Header() const {
    return "time,raw,volts,text,state,distance,mode\n";
}

std::string TCsvFormat::Line(const TReading& r) const {
    // Integers only: no decimal separator for a locale to change.
    std::string line = IsoLocalTime(r.time);
    line += ',';
    line += std::to_string(r.raw);
    line += ',';
    // Without a value the field stays empty but its comma is still written, so the later columns
    // keep their places.
    if (r.state == TReadingState::Value)
        line += std::to_string(r.volts);
    line += ',';
    const QByteArray text = r.text.toUtf8();
    line += CsvField(std::string_view(text.constData(), std::size_t(text.size())));
    line += ',';
    line += StateName(r.state);
    line += ',';
    line += std::to_string(r.distance);
    line += ',';
    line += std::to_string(r.mode);
    line += '\n';
    return line;
}
