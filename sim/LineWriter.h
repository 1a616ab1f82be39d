// The simulator's outgoing lines, in order, written to the non-blocking master as the line
// takes them; on request each line goes out in random pieces with short gaps between them, and
// paced at the wire rate of 19200 baud.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace qysim {

using Clock = std::chrono::steady_clock;

struct OutLine {
    std::string bytes; // exactly what goes on the line
    bool isData = false;
    std::string text; // a data line without its CR LF
};

class LineWriter {
public:
    // One byte on a 19200 baud 8N1 line: a start bit, 8 data bits and a stop bit.
    static constexpr std::chrono::nanoseconds ByteTime{10 * 1000000000LL / 19200};

    explicit LineWriter(unsigned seed, bool paced = false) : FRandom(seed), FPaced(paced) {}

    void Push(OutLine line, bool split);
    bool Empty() const { return FQueue.empty(); }
    // Drops everything still queued (the line it was for is gone).
    void Clear() {
        FQueue.clear();
        FOffset = 0;
        FBlocked = false;
    }
    // Writes what is due; every line completed is appended to finished. Returns false when the
    // master refused the write with an error other than "try again".
    bool Pump(int fd, Clock::time_point now, std::vector<OutLine>& finished);
    // True when the master is full and the rest waits for POLLOUT.
    bool WantsWritable() const { return !Empty() && FBlocked; }
    // When the next piece may go, for a queue that is not waiting for POLLOUT.
    Clock::time_point NextWriteAt() const { return std::max(FNextAt, FPaceAt); }

private:
    struct Entry {
        OutLine line;
        std::deque<std::string> pieces;
        bool split = false;
    };

    std::mt19937 FRandom;
    const bool FPaced;
    Clock::time_point FPaceAt{}; // when the next byte may go, paced
    std::deque<Entry> FQueue;
    size_t FOffset = 0; // bytes of the front piece already written
    bool FBlocked = false;
    Clock::time_point FNextAt{};
};

} // namespace qysim
