// Lines in the received text as the reader sees them: where a line ends, what kind it is, and
// the bound that keeps an unread text small without losing the line a wait needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Put into the received text where the receive handler lost bytes (a zero byte cut its chunk).
// A zero byte never comes through otherwise, so it cannot be mistaken for a received one.
constexpr char LostMark = '\0';

// Bytes a stored line may hold, its zero terminator included.
constexpr int LineBufCapacity = 128;

struct TRxLine {
    size_t begin = 0; // first byte
    size_t end = 0;   // the CR
    int count = 0;    // characters, without LF bytes and lost marks
    bool lost = false;
    uint8_t first = 0; // first character, 0 for an empty line
};

enum class TRxLineKind {
    Data,     // what may be a reading
    Reply,    // begins with a lower-case letter: a reply or an acknowledgement
    Void,     // bytes were lost inside it
    OverLong, // does not fit a line buffer: taken as if it had not come
};

// The complete line that starts at pos; false when no CR follows pos yet.
bool ScanRxLine(const std::string& text, size_t pos, TRxLine& line);
TRxLineKind KindOf(const TRxLine& line);
bool IsLowerLetter(uint8_t c);
// Copies the line's characters (no LF, no lost mark) into out and ends them with a zero byte;
// out holds LineBufCapacity bytes and the line is not over-long.
void CopyRxLine(const std::string& text, const TRxLine& line, uint8_t* out);

// When text (from `from` on) is longer than limit, shrinks it to at most half the limit where
// it can: every line is first cut to the length that still reads as over-long and loses its
// LF bytes (this changes no line's meaning), then complete lines are dropped oldest first:
// lines that do not begin with a lower-case letter, then replies to letters nobody waits for,
// then later copies of the awaited reply. The oldest line beginning with `awaited` and an
// unfinished line at the end are always kept; with continuesLine the bytes up to the first CR
// finish a line begun elsewhere and are kept too.
void BoundRxText(std::string& text, size_t from, size_t limit, char awaited, bool continuesLine);
