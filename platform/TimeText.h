// The time of day as the log writes it, in the user's time format.
#pragma once

#include <string>

struct TimeFormat {
    bool leadingZero = false; // hours always in two digits
    std::string separator = ":";
    bool twelveHour = true;
    std::string am = "am", pm = "pm"; // UTF-8
    bool designatorFirst = false;     // "pm 2:05:09" rather than "2:05:09 pm"
};

// The time format of a locale's LC_TIME ("" = the user's, from the environment), read from its
// time format (T_FMT, or T_FMT_AMPM where that uses %r) and its designators (AM_STR, PM_STR),
// decoded from the locale's charset: separator and designators are UTF-8 whatever it is.
// The separator is the text between hours and minutes, unless the seconds follow after another
// text (a mark after each part, "%H時%M分%S秒"): then there is none and ":" stands.
// A locale that is not installed counts as the C locale (24-hour, leading zeros, ":").
TimeFormat TimeFormatFromLocale(const std::string& localeName);

// Hours (without or with a leading zero), separator, minutes, separator, seconds; on a 12-hour
// clock hour 0 is 12 and 13..23 are 1..11, with the morning designator for 0..11 and the
// afternoon one for 12..23, after the time with a blank before it or first with a blank after
// it. An empty separator or designator counts as missing and gets the default. hour is taken
// modulo 24. The text is UTF-8 when the format's texts are.
std::string FormatTimeText(const TimeFormat& format, int hour, int minute, int second);
