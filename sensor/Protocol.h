// The sensor's wire format: frame layouts, digit helpers and the parsing of reply and data
// lines. Pure functions; the send/receive machinery is TSensorLink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// What a query, a wait for a letter or a setting frame came to.
enum class TReply : int { Ok = 14, Failed = 15 };

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

// The low four bits of n as '0'..'9' or 'A'..'F'.
char HexDigitChar(int n);
// 0..9 for '0'..'9', 0 for any other byte.
int DigitValue(uint8_t c);

// Frame builders: write the frame into buf (at least 6 bytes) and return its length.
int BuildQueryFrame(uint8_t* buf, char letter);                // L CR
int BuildDigitFrame(uint8_t* buf, int digit, char letter);     // HexDigitChar(digit) L CR
int BuildDistanceFrame(uint8_t* buf, int16_t distance);        // [T] U 'd' CR
int BuildLimitFrame(uint8_t* buf, int16_t limit, char letter); // ['-'] H T U L CR

// Value of a reply line (line = bytes before the CR, LF already dropped; length = its count;
// the buffer holds at least 3 readable bytes) for the query letter, in the letter's form
// (sensor/SensorCommands.h; one digit for a letter that is no settings command).
int16_t ParseReplyValue(char letter, const uint8_t* line, size_t length);

// A data line as the polling cycle reads it: every '-' marks the value negative, every other
// byte is a digit position (non-digits count 0), 16-bit wrapping. beforeEachChar, when set,
// runs before each character (the polling cycle lets the message loop run there).
int16_t ParseDataLine(const uint8_t* line, const std::function<void()>& beforeEachChar = {});
