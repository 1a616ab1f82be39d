#include "platform/TimeText.h"

#include "comm/TextTrim.h"
#include "platform/LocaleCharset.h"

#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <optional>

namespace {

struct Conversion {
    char letter = 0; // the conversion character, 0 at the end
    char flag = 0;   // GNU padding flag ('-', '_', '0') or 0
    std::size_t end; // index after the conversion
};

// Parses the conversion at text[pos] == '%'.
Conversion ConversionAt(const std::string& text, std::size_t pos) {
    Conversion c;
    std::size_t i = pos + 1;
    while (i < text.size() && std::strchr("-_0^#", text[i])) {
        if (text[i] == '-' || text[i] == '_' || text[i] == '0')
            c.flag = text[i];
        ++i;
    }
    while (i < text.size() && text[i] >= '1' && text[i] <= '9') // field width
        ++i;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'O'))
        ++i;
    c.letter = i < text.size() ? text[i] : 0;
    c.end = i < text.size() ? i + 1 : i;
    return c;
}

// Replaces the composite conversions with what they stand for.
std::string Expand(const std::string& format, const std::string& ampmFormat, int depth = 0) {
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        const Conversion c = ConversionAt(format, i);
        if (c.letter == 'T')
            out += "%H:%M:%S";
        else if (c.letter == 'R')
            out += "%H:%M";
        else if (c.letter == 'r' && depth == 0)
            out += Expand(ampmFormat.empty() ? "%I:%M:%S %p" : ampmFormat, ampmFormat, depth + 1);
        else
            out += format.substr(i, c.end - i);
        i = c.end;
    }
    return out;
}

std::string AsciiLower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return s;
}

std::string TwoDigits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

// The text between the seconds and the conversion before them, searched from pos on (the end
// of the minutes); none where the pattern has no seconds there.
std::optional<std::string> TextBeforeSeconds(const std::string& pattern, std::size_t pos) {
    for (std::size_t i = pattern.find('%', pos); i != std::string::npos;
         i = pattern.find('%', pos)) {
        const Conversion c = ConversionAt(pattern, i);
        if (c.letter == 'S')
            return pattern.substr(pos, i - pos);
        pos = c.end;
    }
    return std::nullopt;
}

TimeFormat FormatFromPattern(const std::string& pattern, std::string am, std::string pm) {
    TimeFormat f;
    bool haveHour = false, lowerDesignator = false, designatorSeen = false;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] != '%') {
            ++i;
            continue;
        }
        const Conversion c = ConversionAt(pattern, i);
        if (!haveHour && std::strchr("HkIl", c.letter) && c.letter) {
            haveHour = true;
            f.twelveHour = c.letter == 'I' || c.letter == 'l';
            const bool padded = c.letter == 'H' || c.letter == 'I';
            f.leadingZero = c.flag ? c.flag == '0' : padded;
            f.designatorFirst = designatorSeen;
            // The separator is the text up to the minutes, when they follow.
            const std::size_t next = pattern.find('%', c.end);
            if (next != std::string::npos && ConversionAt(pattern, next).letter == 'M') {
                f.separator = pattern.substr(c.end, next - c.end);
                // Marks after each part ("14時05分09秒") are no separator: the time text has
                // one between all three parts, so such a format takes the default.
                const std::optional<std::string> beforeSeconds =
                    TextBeforeSeconds(pattern, ConversionAt(pattern, next).end);
                if (beforeSeconds && *beforeSeconds != f.separator)
                    f.separator = ":";
            }
        } else if (c.letter == 'p' || c.letter == 'P') {
            designatorSeen = true;
            lowerDesignator = c.letter == 'P';
        }
        i = c.end;
    }
    if (!haveHour)
        return TimeFormat();
    am = std::string(Trim(am, " \t"));
    pm = std::string(Trim(pm, " \t"));
    if (lowerDesignator) {
        am = AsciiLower(am);
        pm = AsciiLower(pm);
    }
    if (!am.empty())
        f.am = am;
    if (!pm.empty())
        f.pm = pm;
    return f;
}

} // namespace

TimeFormat TimeFormatFromLocale(const std::string& localeName) {
    locale_t loc = ::newlocale(LC_TIME_MASK, localeName.c_str(), locale_t(0));
    if (loc == locale_t(0))
        loc = ::newlocale(LC_TIME_MASK, "C", locale_t(0));
    if (loc == locale_t(0)) {
        TimeFormat c; // what the C locale gives
        c.leadingZero = true;
        c.twelveHour = false;
        return c;
    }
    // The locale's time texts are in the charset of its LC_TIME, which may be other than UTF-8
    // (EUC-JP, ISO-8859-7) and other than that of its LC_CTYPE.
    const std::string charset = ::nl_langinfo_l(_NL_TIME_CODESET, loc);
    auto utf8 = [&](nl_item item) {
        return DecodeCharset(QByteArray(::nl_langinfo_l(item, loc)), charset).toStdString();
    };
    const std::string pattern = Expand(utf8(T_FMT), utf8(T_FMT_AMPM));
    TimeFormat f = FormatFromPattern(pattern, utf8(AM_STR), utf8(PM_STR));
    ::freelocale(loc);
    return f;
}

std::string FormatTimeText(const TimeFormat& format, int hour, int minute, int second) {
    hour = ((hour % 24) + 24) % 24;
    int shown = hour;
    if (format.twelveHour)
        shown = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    const std::string separator = format.separator.empty() ? ":" : format.separator;
    std::string text = (format.leadingZero ? TwoDigits(shown) : std::to_string(shown)) + separator +
                       TwoDigits(minute) + separator + TwoDigits(second);
    if (!format.twelveHour)
        return text;
    std::string designator = hour < 12 ? format.am : format.pm;
    if (designator.empty())
        designator = hour < 12 ? "am" : "pm";
    return format.designatorFirst ? designator + " " + text : text + " " + designator;
}
