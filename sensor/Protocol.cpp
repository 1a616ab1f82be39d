/*
 * Builds outgoing frames byte by byte and turns received lines back into 16-bit numbers. The
 * builders add no terminating zero, so the returned length is what tells a sender where the frame
 * ends. Reply values start at byte 2 and take their form from the settings command table, while
 * data lines are read from byte 0 up to their zero byte.
 */
#include "sensor/Protocol.h"

#include "sensor/SensorCommands.h"

#include <cstdlib>

char HexDigitChar(int n) {
    // The mask keeps the index inside the table even for a negative n.
    return "0123456789ABCDEF"[n & 0x0F];
}

int DigitValue(uint8_t c) {
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

int BuildQueryFrame(uint8_t* buf, char letter) {
    buf[0] = uint8_t(letter);
    buf[1] = CR;
    return 2;
}

int BuildDigitFrame(uint8_t* buf, int digit, char letter) {
    buf[0] = uint8_t(HexDigitChar(digit));
    buf[1] = uint8_t(letter);
    buf[2] = CR;
    return 3;
}

int BuildDistanceFrame(uint8_t* buf, int16_t distance) {
    int n = 0;
    // No leading zero: 7 gives '7' 'd' CR, 12 gives '1' '2' 'd' CR.
    if (distance / 10 > 0)
        buf[n++] = uint8_t(HexDigitChar(distance / 10));
    buf[n++] = uint8_t(HexDigitChar(distance % 10));
    buf[n++] = 'd';
    buf[n++] = CR;
    return n;
}

int BuildLimitFrame(uint8_t* buf, int16_t limit, char letter) {
    int n = 0;
    if (limit < 0)
        buf[n++] = '-';
    // Widened to int so that -32768 has a magnitude; -45 goes out as '-' '0' '4' '5'.
    const int m = std::abs(int(limit));
    buf[n++] = uint8_t(HexDigitChar(m / 100));
    buf[n++] = uint8_t(HexDigitChar((m % 100) / 10));
    buf[n++] = uint8_t(HexDigitChar(m % 10));
    buf[n++] = uint8_t(letter);
    buf[n++] = CR;
    return n;
}

namespace {
// Gives 0 when length does not exceed from; the digits 40000 come back as -25536.
int16_t Accumulate(const uint8_t* line, size_t from, size_t length) {
    uint16_t value = 0; // unsigned: the sensor's numbers wrap modulo 65536
    for (size_t i = from; i < length; ++i)
        value = uint16_t(value * 10u + unsigned(DigitValue(line[i])));
    return int16_t(value);
}
} // namespace

int16_t ParseReplyValue(char letter, const uint8_t* line, size_t length) {
    const TSettingCommand* command = FindSettingCommand(letter);
    switch (command ? command->form : TValueForm::OneDigit) {
    case TValueForm::Digits:
        return Accumulate(line, 2, length);
    case TValueForm::SignedDigits: {
        // A letter-only reply carries no value: its digits would start past the line's end.
        const bool negative = length > 2 && line[2] == '-';
        const uint16_t v = uint16_t(Accumulate(line, negative ? 3 : 2, length));
        return int16_t(negative ? uint16_t(0u - v) : v);
    }
    case TValueForm::OneDigit:
        break;
    }
    // One digit at byte 2; the buffer's filler (or the line's terminator) counts 0.
    return int16_t(DigitValue(line[2]));
}

// The '-' may stand anywhere: "12-3" gives -123, and "1.5" gives 105 because the point takes a
// digit's place.
int16_t ParseDataLine(const uint8_t* line, const std::function<void()>& beforeEachChar) {
    uint16_t value = 0;
    bool negative = false;
    for (const uint8_t* p = line; *p; ++p) {
        if (beforeEachChar)
            beforeEachChar();
        if (*p == '-')
            negative = true;
        else
            value = uint16_t(value * 10u + unsigned(DigitValue(*p)));
    }
    return int16_t(negative ? uint16_t(0u - value) : value);
}
