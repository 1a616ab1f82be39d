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
    FQueue.push_back(std::move(entry));
}

bool LineWriter::Pump(int fd, Clock::time_point now, std::vector<OutLine>& finished) {
    while (!FQueue.empty() && now >= FNextAt) {
        Entry& entry = FQueue.front();
        const std::string& piece = entry.pieces.front();
        const ssize_t n = write(fd, piece.data() + FOffset, piece.size() - FOffset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FBlocked = true;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        FOffset += static_cast<size_t>(n);
        if (FOffset < piece.size()) {
            FBlocked = true; // the master is full; the rest goes when poll says so
            return true;
        }
        FBlocked = false;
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
