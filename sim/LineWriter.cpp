#include "sim/LineWriter.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace qysim {

void LineWriter::Push(OutLine line, bool split) {
    Entry entry;
    entry.split = split;
    if (!split) {
        entry.pieces.push_back(line.bytes);
    } else {
        std::uniform_int_distribution<size_t> length(1, 4);
        for (size_t pos = 0; pos < line.bytes.size();) {
            const size_t n = std::min(length(FRandom), line.bytes.size() - pos);
            entry.pieces.push_back(line.bytes.substr(pos, n));
            pos += n;
        }
    }
    entry.line = std::move(line);
    if (entry.pieces.empty())
        return;
    // An idle line has saved up no time: its next byte takes its own time on the wire.
    if (FPaced && FQueue.empty())
        FPaceAt = std::max(FPaceAt, Clock::now());
    FQueue.push_back(std::move(entry));
}

bool LineWriter::Pump(int fd, Clock::time_point now, std::vector<OutLine>& finished) {
    while (!FQueue.empty() && now >= FNextAt && (!FPaced || now >= FPaceAt)) {
        Entry& entry = FQueue.front();
        const std::string& piece = entry.pieces.front();
        size_t want = piece.size() - FOffset;
        if (FPaced) // the bytes whose time on the wire has come
            want = std::min(want, static_cast<size_t>((now - FPaceAt) / ByteTime) + 1);
        const ssize_t n = write(fd, piece.data() + FOffset, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FBlocked = true;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        FOffset += static_cast<size_t>(n);
        if (FPaced)
            FPaceAt += ByteTime * n;
        if (static_cast<size_t>(n) < want) {
            FBlocked = true; // the master is full; the rest goes when poll says so
            return true;
        }
        FBlocked = false;
        if (FOffset < piece.size())
            continue; // paced: the rest of the piece when its time comes
        FOffset = 0;
        entry.pieces.pop_front();
        const bool split = entry.split;
        if (entry.pieces.empty()) {
            finished.push_back(std::move(entry.line));
            FQueue.pop_front();
        }
        if (split) {
            std::uniform_int_distribution<int> gapMs(1, 8);
            FNextAt = now + std::chrono::milliseconds(gapMs(FRandom));
        }
    }
    if (FQueue.empty())
        FBlocked = false;
    return true;
}

} // namespace qysim
