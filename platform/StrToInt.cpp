/*
 * Converts a whole string to a signed 32-bit integer in one pass over sign, prefix and digits; the
 * throwing form wraps the one that returns false.
 */
#include "platform/StrToInt.h"

namespace {

// Gives -1 for a character that is no digit in base: 'a' is 10 in base 16 but -1 in base 10.
int DigitOf(char c, int base) {
    int d;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    else
        return -1;
    return d < base ? d : -1;
}

} // namespace

bool TryStrToInt(const std::string& text, int32_t& value) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    if (pos + 1 < text.size() && text[pos] == '0' &&
        (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    // Refuses "", "-" and "0x", where no digit follows the sign or prefix.
    if (pos == text.size())
        return false;
    // The magnitude is checked against the limit of its sign as it grows, so long digit runs
    // cannot overflow the accumulator.
    const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : int64_t(INT32_MAX);
    int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int d = DigitOf(text[pos], base);
        if (d < 0)
            return false;
        magnitude = magnitude * base + d;
        if (magnitude > limit)
            return false;
    }
    // Negated while still 64 bits wide: for "-2147483648" the magnitude 2147483648 does not fit in
    // int32_t.
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

int32_t StrToInt(const std::string& text) {
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}
