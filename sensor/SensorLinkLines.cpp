/*
 * Splits received text into lines ended by CR, sorts them into kinds, copies them out and shrinks
 * text that has piled up unread. A line is scanned first; its kind and its copy then both work
 * from the record that scan filled. The shrinking counts characters by the same rules as the scan,
 * so the two must change together.
 */
#include "sensor/SensorLinkLines.h"

#include "sensor/Protocol.h"

#include <vector>

bool IsLowerLetter(uint8_t c) {
    return c >= 'a' && c <= 'z';
}

bool ScanRxLine(const std::string& text, size_t pos, TRxLine& line) {
    // On a false return the record holds the counts of the unfinished line, and end stays 0.
    line = TRxLine{};
    line.begin = pos;
    for (size_t i = pos; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (c == CR) {
            line.end = i;
            return true;
        }
        if (c == LF)
            continue;
        if (c == uint8_t(LostMark)) {
            line.lost = true;
            continue;
        }
        if (line.count == 0)
            line.first = c;
        ++line.count;
    }
    return false;
}

TRxLineKind KindOf(const TRxLine& line) {
    // Tested before the lost mark, so a line that is both is over-long. 127 characters and the
    // zero fill the buffer; 128 no longer fit.
    if (line.count >= LineBufCapacity)
        return TRxLineKind::OverLong;
    if (line.lost)
        return TRxLineKind::Void;
    return IsLowerLetter(line.first) ? TRxLineKind::Reply : TRxLineKind::Data;
}

void CopyRxLine(const std::string& text, const TRxLine& line, uint8_t* out) {
    int n = 0;
    for (size_t i = line.begin; i < line.end && n < LineBufCapacity - 1; ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (c != LF && c != uint8_t(LostMark))
            out[n++] = c;
    }
    out[n] = 0;
}

namespace {
struct Segment {
    size_t begin = 0, size = 0; // in the compacted text, CR included when complete
    bool complete = false;
    bool keep = false;
    int rank = 0; // drop order: 0 first
};
} // namespace

void BoundRxText(std::string& text, size_t from, size_t limit, char awaited, bool continuesLine) {
    // from must not exceed the text's size: the subtraction is unsigned and would wrap.
    if (text.size() - from <= limit)
        return;
    // Compact: at most LineBufCapacity characters per line (still over-long when it was),
    // one lost mark, no LF.
    std::string out;
    out.reserve(std::min(text.size() - from, limit));
    std::vector<Segment> segs;
    Segment cur;
    cur.begin = 0;
    int count = 0;
    bool lost = false;
    uint8_t first = 0;
    // Ends the current line. However many marks it had, one goes just before the CR, since a
    // line's kind does not depend on where bytes were lost.
    auto finish = [&](bool complete) {
        if (lost)
            out += LostMark;
        if (complete)
            out += char(CR);
        cur.size = out.size() - cur.begin;
        cur.complete = complete;
        // The first segment's first character is not the start of its line, so it cannot be ranked
        // by it.
        const bool continuation = continuesLine && segs.empty();
        if (!complete || continuation)
            cur.keep = true;
        else if (!IsLowerLetter(first) || lost || count >= LineBufCapacity)
            cur.rank = 0;
        else
            cur.rank = first == uint8_t(awaited) ? 2 : 1;
        segs.push_back(cur);
        cur = Segment{};
        cur.begin = out.size();
        count = 0;
        lost = false;
        first = 0;
    };
    for (size_t i = from; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (c == CR) {
            finish(true);
        } else if (c == uint8_t(LostMark)) {
            lost = true;
        } else if (c != LF) {
            if (count == 0)
                first = c;
            // Counting goes on past the cut, so the ranking still sees the line as over-long.
            if (count < LineBufCapacity)
                out += char(c);
            ++count;
        }
    }
    if (out.size() > cur.begin || lost || count > 0)
        finish(false);
    // The oldest awaited reply is the one its wait takes.
    for (auto& s : segs)
        if (!s.keep && s.rank == 2) {
            s.keep = true;
            break;
        }
    size_t size = out.size();
    std::vector<bool> drop(segs.size(), false);
    // With a limit of 1000 and 700 bytes left after compacting, lines go until 500 or fewer
    // remain; kept segments alone may exceed that.
    for (int rank = 0; rank <= 2 && size > limit / 2; ++rank)
        for (size_t k = 0; k < segs.size() && size > limit / 2; ++k)
            if (!segs[k].keep && segs[k].rank == rank) {
                drop[k] = true;
                size -= segs[k].size;
            }
    std::string kept;
    kept.reserve(size);
    for (size_t k = 0; k < segs.size(); ++k)
        if (!drop[k])
            kept.append(out, segs[k].begin, segs[k].size);
    text.erase(from);
    text += kept;
}
