/*
 * Keeps messages in order on disk until they are reported delivered. They lie in numbered segment
 * files: Append writes to the newest, Read moves a caller's position through them, and Delivered
 * moves the head and removes segments that lie wholly behind it. When the size bound is reached,
 * whole segments go, oldest first. The head is kept in a small state file and also in each record,
 * so that opening the spool can find it again by scanning. Segment numbers and message indexes
 * both grow from the oldest segment to the newest, and the lookups rely on that.
 */
#include "mqtt/Spool.h"

#include "mqtt/Crc32.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char SegmentMagic[8] = {'Q', 'Y', 'X', 'S', 'P', 'L', '1', '\n'};
constexpr uint32_t StateMagic = 0x53585951; // "QYXS"
// Layout of a slot: magic 4 bytes, generation 4, head index 8, dropped count 8, checksum of those
// 24 bytes 4; the last 4 stay zero.
constexpr std::size_t StateSlotBytes = 32;

// Low byte first whatever the machine's own order: 0x0102 in two bytes is stored as 02 01.
void PutLe(unsigned char* at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t GetLe(const unsigned char* at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | at[i];
    return v;
}

std::string Errno() {
    return std::strerror(errno);
}

// False on an error and also when the file ends too early, so a newly made, empty state file
// counts as having no slots.
bool PreadAll(int fd, void* buffer, std::size_t size, uint64_t offset) {
    auto* p = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

// mkdir -p, each new folder 0700.
void MakeFolders(const std::string& dir) {
    std::string path;
    std::size_t at = 0;
    while (at != std::string::npos) {
        // Searching from at + 1 steps over a leading slash: "/a/b" makes "/a", then "/a/b". EEXIST
        // is also what a plain file of that name gives, hence the folder check in OpenFolder.
        at = dir.find('/', at + 1);
        path = dir.substr(0, at);
        if (path.empty() || ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        throw TSpoolError("cannot make the MQTT spool " + dir + ": " + path + ": " + Errno());
    }
}

} // namespace

// A bound of 8 MiB gives segments of 512 KiB; from 64 MiB on they stay at 4 MiB.
TSpool::TSpool(const std::string& dir, uint64_t maxBytes)
    : FDir(dir), FMax(maxBytes),
      // Sixteen segments or more: what is dropped at once when full is a sixteenth at most.
      FSegmentBytes(std::clamp<uint64_t>(maxBytes / 16, 1024, 4u << 20)) {
    try {
        OpenFolder();
        ReadState();
    } catch (...) {
        // The destructor does not run when a constructor throws. Closing the lock's descriptor
        // also gives up the lock.
        if (FStateFd >= 0)
            ::close(FStateFd);
        if (FLockFd >= 0)
            ::close(FLockFd);
        throw;
    }
}

TSpool::~TSpool() {
    // Comes first because it still needs the descriptors closed below.
    Sync();
    for (int fd : {FWriteFd, FReadFd, FStateFd, FLockFd})
        if (fd >= 0)
            ::close(fd);
}

void TSpool::OpenFolder() {
    MakeFolders(FDir);
    struct stat st {};
    if (::stat(FDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw TSpoolError("cannot use the MQTT spool " + FDir + ": it is no folder");
    FLockFd = ::open((FDir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FLockFd < 0)
        throw TSpoolError("cannot use the MQTT spool " + FDir + ": " + Errno());
    // Held as long as FLockFd is open. LOCK_NB makes a second process fail at once instead of
    // waiting, and two writers would mix their records and heads.
    if (::flock(FLockFd, LOCK_EX | LOCK_NB) != 0)
        throw TSpoolError(errno == EWOULDBLOCK
                              ? "the MQTT spool " + FDir +
                                    " is in use by another qyxrec (give each its own "
                                    "--mqtt-client-id or --mqtt-spool)"
                              : "cannot lock the MQTT spool " + FDir + ": " + Errno());
    FStateFd = ::open((FDir + "/state").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FStateFd < 0)
        throw TSpoolError("cannot use the MQTT spool " + FDir + ": state: " + Errno());
}

void TSpool::ReadState() {
    // Two slots written in turn: one torn by a power cut leaves the other.
    uint64_t headIndex = 0;
    bool found = false;
    for (int slot = 0; slot < 2; ++slot) {
        unsigned char s[StateSlotBytes];
        if (!PreadAll(FStateFd, s, sizeof s, slot * StateSlotBytes))
            continue;
        // An empty, torn or foreign slot fails one of these tests. With no valid slot the head
        // starts at 0, and the records' own marks may still raise it.
        if (GetLe(s, 4) != StateMagic || GetLe(s + 24, 4) != Crc32(s, 24))
            continue;
        const auto generation = uint32_t(GetLe(s + 4, 4));
        // The signed difference keeps the order right when the counter wraps: 0 counts as newer
        // than 4294967295, since the difference is 1.
        if (found && int32_t(generation - FStateGeneration) <= 0)
            continue;
        found = true;
        FStateGeneration = generation;
        headIndex = GetLe(s + 8, 8);
        FDropped = GetLe(s + 16, 8);
    }
    ScanSegments(headIndex);
}

void TSpool::WriteState() {
    FStateDirty = false;
    ++FStateGeneration;
    unsigned char s[StateSlotBytes] = {};
    PutLe(s, StateMagic, 4);
    PutLe(s + 4, FStateGeneration, 4);
    PutLe(s + 8, FHead.index, 8);
    PutLe(s + 16, FDropped, 8);
    PutLe(s + 24, Crc32(s, 24), 4);
    // The generation picks the slot: 7 goes to slot 1 and leaves 6 untouched in slot 0, so a valid
    // older state remains if this write is torn.
    const off_t at = off_t((FStateGeneration % 2) * StateSlotBytes);
    // A failure here only means that a restart sends some delivered messages again.
    while (::pwrite(FStateFd, s, sizeof s, at) < 0 && errno == EINTR) {
    }
}

// Sixteen hex digits with leading zeros, so number 26 becomes "000000000000001a.seg". ScanSegments
// accepts names of exactly this form.
std::string TSpool::SegmentPath(uint64_t number) const {
    char name[32];
    std::snprintf(name, sizeof name, "/%016" PRIx64 ".seg", number);
    return FDir + name;
}

// Rebuilds the segment list, the byte and pending counts and the head from the files. headIndex
// comes from the state file and may lag behind what the records say.
void TSpool::ScanSegments(uint64_t headIndex) {
    std::vector<uint64_t> numbers;
    if (DIR* d = ::opendir(FDir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            // Twenty characters, with the dot as the first that is no lower-case hex digit; this
            // passes over "lock", "state" and anything else in the folder.
            if (name.size() == 20 && name.compare(16, 4, ".seg") == 0 &&
                name.find_first_not_of("0123456789abcdef") == 16)
                numbers.push_back(std::strtoull(name.substr(0, 16).c_str(), nullptr, 16));
        }
        ::closedir(d);
    } else {
        throw TSpoolError("cannot read the MQTT spool " + FDir + ": " + Errno());
    }
    // readdir gives no order, while the list must run from oldest to newest.
    std::sort(numbers.begin(), numbers.end());
    FHead = {};
    bool headFound = false;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        uint64_t delivered = 0;
        TSegment s = ScanSegment(numbers[i], i + 1 == numbers.size(), delivered);
        // The records know how far the broker had come when they were written.
        headIndex = std::max(headIndex, delivered);
        if (s.bytes == 0)
            continue; // removed: not even a whole header
        FSegments.push_back(s);
        FBytes += s.bytes;
    }
    // Segments the broker has all of may still be there when a run ended before removing them.
    while (FSegments.size() > 1 && FSegments.front().End() <= headIndex) {
        ::unlink(SegmentPath(FSegments.front().number).c_str());
        FBytes -= FSegments.front().bytes;
        FSegments.pop_front();
    }
    // A new segment is needed when none is left or the last one is full. This keeps the list from
    // being empty, which End and Append depend on.
    if (FSegments.empty() || FSegments.back().bytes >= FSegmentBytes) {
        const uint64_t next = FSegments.empty() ? 1 : FSegments.back().number + 1;
        const uint64_t first = FSegments.empty() ? headIndex : FSegments.back().End();
        // The higher index wins: with no segments left and a head at 40, numbering goes on at 40
        // and not at 0. The byte count stays 0 until NewSegment has written the header.
        FSegments.push_back({next, std::max(first, headIndex), 0, 0});
        NewSegment();
    } else {
        FWriteFd = ::open(SegmentPath(FSegments.back().number).c_str(),
                          O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
        if (FWriteFd < 0)
            throw TSpoolError("cannot write the MQTT spool " + FDir + ": " + Errno());
    }
    // The head: the first message at or after the one the state names.
    for (const TSegment& s : FSegments) {
        // The first segment reaching beyond headIndex holds the head. If damage left a gap there,
        // the head goes to that segment's first message.
        if (s.End() > headIndex && !headFound) {
            headFound = true;
            FHead.segment = s.number;
            if (headIndex > s.first) {
                // Find its offset: walk the records before it.
                uint64_t offset = HeaderBytes;
                std::string payload;
                // Records have no fixed length, so the offset must be walked: with first 10 and
                // head 13, records 10, 11 and 12 are read and the offset ends at 13.
                for (uint64_t n = s.first;
                     n < headIndex && ReadRecord(s.number, offset, payload, nullptr); ++n)
                    offset += RecordHeaderBytes + payload.size();
                FHead.index = headIndex;
                FHead.offset = offset;
            } else {
                FHead.index = s.first;
                FHead.offset = HeaderBytes;
            }
        }
        // With the head at 13, a segment of 10 to 19 adds 7 and the next one, 20 to 24, adds 5.
        if (headFound)
            FPending += s.End() - std::max(s.first, FHead.index);
    }
    // Everything on disk has been delivered, so the head stands where the next message will go.
    if (!headFound)
        FHead = End();
}

// Checks one segment from start to end, cuts off what is not valid, and raises delivered to the
// highest mark in its records. A returned size of 0 tells the caller that the file was removed.
TSpool::TSegment TSpool::ScanSegment(uint64_t number, bool last, uint64_t& delivered) {
    const std::string path = SegmentPath(number);
    TSegment s{number, 0, 0, 0};
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throw TSpoolError("cannot read the MQTT spool " + FDir + ": " + Errno());
    struct stat st {};
    ::fstat(fd, &st);
    ::close(fd);
    const auto size = uint64_t(st.st_size);
    unsigned char header[HeaderBytes];
    const int rfd = ReadFd(number);
    if (size < HeaderBytes || rfd < 0 || !PreadAll(rfd, header, sizeof header, 0) ||
        std::memcmp(header, SegmentMagic, sizeof SegmentMagic) != 0) {
        // A newest segment shorter than its header is what a run leaves when it stops while
        // starting one. It held no message, so no repair is told.
        if (!(last && size < HeaderBytes))
            FRepairs.push_back("the MQTT spool's segment " + path +
                               " had no valid header and was removed");
        ::unlink(path.c_str());
        return s;
    }
    s.first = GetLe(header + 8, 8);
    // Every record's checksum is checked.
    uint64_t offset = HeaderBytes;
    std::string payload;
    // Where a record begins is known only from the length of the one before it, so the scan cannot
    // go on past the first bad one.
    while (offset < size && ReadRecord(number, offset, payload, &delivered)) {
        offset += RecordHeaderBytes + payload.size();
        ++s.records;
    }
    if (offset < size) {
        // A record torn by a power cut (or damaged on the disk): it and what follows go.
        FRepairs.push_back("the MQTT spool's segment " + path + " was damaged at byte " +
                           std::to_string(offset) + ": " + std::to_string(size - offset) +
                           " bytes after it were cut off");
        if (::truncate(path.c_str(), off_t(offset)) != 0)
            FRepairs.push_back("cannot cut " + path + ": " + Errno());
        // The buffer may hold bytes that were just cut off. Records appended later take the same
        // offsets and must be read from the file.
        FReadBuffer.clear();
    }
    s.bytes = offset;
    return s;
}

// Makes size bytes from offset on available in FReadBuffer, reading the file only if they are not
// there yet. A refill may move the buffer, so pointers into it do not outlast a call.
bool TSpool::Buffered(uint64_t segment, uint64_t offset, uint64_t size) {
    // A record appended after the buffer was filled lies beyond its end and so leads to a fresh
    // read.
    if (FReadSegment == segment && FReadFd >= 0 && offset >= FBufferOffset &&
        offset + size <= FBufferOffset + FReadBuffer.size())
        return true;
    const int fd = ReadFd(segment);
    if (fd < 0)
        return false;
    // Read ahead: a drain reads the records one after the other.
    FReadBuffer.resize(std::max<uint64_t>(size, 64 * 1024));
    FBufferOffset = offset;
    ssize_t n;
    while ((n = ::pread(fd, FReadBuffer.data(), FReadBuffer.size(), off_t(offset))) < 0 &&
           errno == EINTR) {
    }
    // Near the end of the file less than asked for arrives; that is a failure only if the wanted
    // bytes are not among it.
    FReadBuffer.resize(n > 0 ? std::size_t(n) : 0);
    return uint64_t(FReadBuffer.size()) >= size;
}

// Reads the header first, to learn the length, then makes sure the whole record is buffered. False
// covers the end of the file, a read error and damage alike.
bool TSpool::ReadRecord(uint64_t segment, uint64_t offset, std::string& payload,
                        uint64_t* delivered) {
    if (!Buffered(segment, offset, RecordHeaderBytes))
        return false;
    const unsigned char* h = FReadBuffer.data() + (offset - FBufferOffset);
    const uint64_t length = GetLe(h, 4);
    const auto crc = uint32_t(GetLe(h + 4, 4));
    // The length is not under the checksum's cover, so it is bounded before use: a damaged one
    // could ask for almost 4 GiB.
    if (length > MaxPayload || !Buffered(segment, offset, RecordHeaderBytes + length))
        return false;
    // Taken anew because the second Buffered call may have refilled the buffer.
    h = FReadBuffer.data() + (offset - FBufferOffset);
    if (Crc32(h + 8, RecordHeaderBytes - 8 + length) != crc)
        return false;
    if (delivered)
        *delivered = std::max(*delivered, GetLe(h + 8, 8));
    payload.assign(reinterpret_cast<const char*>(h + RecordHeaderBytes), length);
    return true;
}

// Expects the caller to have added the entry with its number and first index. O_TRUNC clears a
// file of that name left from before, so the header lands at offset 0.
void TSpool::NewSegment() {
    TSegment& s = FSegments.back();
    const std::string path = SegmentPath(s.number);
    if (FWriteFd >= 0)
        ::close(FWriteFd);
    FWriteFd = ::open(path.c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FWriteFd < 0)
        throw TSpoolError("cannot write the MQTT spool " + FDir + ": " + Errno());
    unsigned char header[HeaderBytes];
    std::memcpy(header, SegmentMagic, sizeof SegmentMagic);
    PutLe(header + 8, s.first, 8);
    if (::write(FWriteFd, header, sizeof header) != ssize_t(sizeof header))
        throw TSpoolError("cannot write the MQTT spool " + FDir + ": " + Errno());
    s.bytes = HeaderBytes;
    FBytes += HeaderBytes;
}

TSpoolPos TSpool::End() const {
    // ScanSegments leaves at least one segment, and later removals stop at the last one, so back()
    // is there.
    const TSegment& s = FSegments.back();
    return {s.End(), s.number, s.bytes};
}

// Adds one message at the end, dropping the oldest segments if the bound requires it. On false the
// reason is in FError and the message was not added.
bool TSpool::Append(std::string_view payload) {
    const uint64_t need = RecordHeaderBytes + payload.size();
    // A message too big even for an emptied spool is turned down here, before anything is dropped
    // for it.
    if (payload.size() > MaxPayload || need + 2 * HeaderBytes > FMax) {
        FError = "a message of " + std::to_string(payload.size()) + " bytes does not fit";
        return false;
    }
    try {
        while (FBytes + need > FMax) {
            if (FSegments.size() == 1) {
                // An empty segment has nothing left to give up; without this the loop would go on
                // replacing it with another.
                if (FSegments.back().records == 0)
                    break;
                // The segment being written must be closed before it can go.
                FSegments.push_back({FSegments.back().number + 1, End().index, 0, 0});
                NewSegment();
            }
            DropOldest();
        }
        // Asked before the write, so the last record may take a segment past its size; a record is
        // not split over two files.
        if (FSegments.back().bytes >= FSegmentBytes) {
            FSegments.push_back({FSegments.back().number + 1, End().index, 0, 0});
            NewSegment();
        }
    } catch (const TSpoolError& e) {
        FError = e.what();
        return false;
    }
    std::string record(RecordHeaderBytes, '\0');
    record.append(payload);
    auto* h = reinterpret_cast<unsigned char*>(record.data());
    PutLe(h, payload.size(), 4);
    PutLe(h + 8, FHead.index, 8);
    // Goes in last because it covers the delivered index and the payload, from byte 8 to the end.
    PutLe(h + 4, Crc32(h + 8, record.size() - 8), 4);
    TSegment& s = FSegments.back();
    const ssize_t n = ::write(FWriteFd, record.data(), record.size());
    if (n != ssize_t(record.size())) {
        FError = n < 0 ? Errno() : "the disk is full";
        // A part of a record would read as damage: the file goes back to where it was.
        if (n > 0 && ::ftruncate(FWriteFd, off_t(s.bytes)) != 0)
            FError += "; " + Errno();
        return false;
    }
    // The counters move only after a complete write, so a failed append leaves them matching the
    // file.
    s.bytes += record.size();
    ++s.records;
    FBytes += record.size();
    ++FPending;
    // This record carries the head index, so the state file need not be written for it.
    FStateDirty = false;
    return true;
}

// Needs a second segment, because the next one becomes the front; Append sees to that.
void TSpool::DropOldest() {
    const TSegment s = FSegments.front();
    // For a segment of messages 0 to 99 with the head at 40, 60 are lost. The clamp gives 0 when
    // the head is already past it, so delivered messages are not counted as dropped.
    const uint64_t lost = s.End() - std::clamp(FHead.index, s.first, s.End());
    FDropped += lost;
    FPending -= lost;
    RemoveSegment();
    const TSegment& next = FSegments.front();
    if (FHead.segment == s.number || FHead.index < next.first)
        FHead = {next.first, next.number, HeaderBytes};
    // Written at once, since the records carry the head index but not the dropped count.
    WriteState();
}

void TSpool::RemoveSegment() {
    // A copy, as pop_front below destroys the entry.
    const TSegment s = FSegments.front();
    // An unlinked file keeps its disk space as long as it is open.
    if (FReadFd >= 0 && FReadSegment == s.number) {
        ::close(FReadFd);
        FReadFd = -1;
        FReadBuffer.clear();
    }
    ::unlink(SegmentPath(s.number).c_str());
    FBytes -= s.bytes;
    FSegments.pop_front();
}

const TSpool::TSegment* TSpool::Find(uint64_t number) const {
    for (const TSegment& s : FSegments)
        if (s.number == number)
            return &s;
    return nullptr;
}

// Looks for the next higher number instead of number + 1, since removed segments may leave gaps.
const TSpool::TSegment* TSpool::After(uint64_t number) const {
    for (const TSegment& s : FSegments)
        if (s.number > number)
            return &s;
    return nullptr;
}

// One segment is open for reading at a time, and changing it empties the buffer. After a failed
// open FReadFd is -1, so the next call tries again.
int TSpool::ReadFd(uint64_t number) {
    if (FReadFd >= 0 && FReadSegment == number)
        return FReadFd;
    if (FReadFd >= 0)
        ::close(FReadFd);
    FReadFd = ::open(SegmentPath(number).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    FReadSegment = number;
    FReadBuffer.clear();
    FBufferOffset = 0;
    return FReadFd;
}

bool TSpool::Read(TSpoolPos& pos, std::string& payload) {
    // A position behind the head, or in a segment dropped since, goes to the head. This is how a
    // sender's old position recovers after DropOldest.
    if (pos.index < FHead.index || !Find(pos.segment))
        pos = FHead;
    for (;;) {
        const TSegment* s = Find(pos.segment);
        if (!s)
            return false;
        if (pos.offset >= s->bytes) {
            const TSegment* next = After(s->number);
            // At the end of the newest segment the position stays as it is, so the next appended
            // record is found there.
            if (!next)
                return false;
            pos = {next->first, next->number, HeaderBytes};
            continue;
        }
        if (ReadRecord(s->number, pos.offset, payload, nullptr)) {
            pos.offset += RecordHeaderBytes + payload.size();
            ++pos.index;
            return true;
        }
        // Damaged since it was written: the rest of this segment cannot be read.
        FRepairs.push_back("the MQTT spool's segment " + SegmentPath(s->number) +
                           " could not be read at byte " + std::to_string(pos.offset) +
                           ": its messages from there on were left out");
        pos.offset = s->bytes;
        // Skips to the segment's end; the next turn goes on in the following segment or returns
        // false.
        pos.index = s->End();
    }
}

void TSpool::Delivered(const TSpoolPos& upTo, bool carriedByNextAppend) {
    // Old news is ignored: a position the head has already passed, or one in a segment that was
    // dropped meanwhile.
    if (upTo.index <= FHead.index || !Find(upTo.segment))
        return;
    // Count what leaves, segment by segment: the numbers may jump where damage was cut off.
    while (FHead.segment < upTo.segment) {
        const TSegment* s = Find(FHead.segment);
        const TSegment* next = After(FHead.segment);
        if (!s || !next)
            return;
        FPending -= s->End() - FHead.index;
        FHead = {next->first, next->number, HeaderBytes};
    }
    FPending -= upTo.index - FHead.index;
    FHead = upTo;
    SettleHead();
    // Saves a state write for each reading. If no append follows, Sync writes the state.
    if (carriedByNextAppend)
        FStateDirty = true;
    else
        WriteState();
}

// The first loop handles a head at the very end of the front segment, moving it to the start of
// the next. The second removes segments the head has already left behind.
void TSpool::SettleHead() {
    // Segments wholly delivered go, all but the one being written.
    while (FSegments.size() > 1 && FHead.index >= FSegments.front().End() &&
           FHead.segment <= FSegments.front().number) {
        RemoveSegment();
        FHead = {FSegments.front().first, FSegments.front().number, HeaderBytes};
    }
    while (FSegments.size() > 1 && FSegments.front().number < FHead.segment)
        RemoveSegment();
}

std::vector<std::string> TSpool::TakeRepairs() {
    // Swapping empties FRepairs, so a repair is handed out once.
    std::vector<std::string> r;
    r.swap(FRepairs);
    return r;
}

// Writes a state still owed, then asks the system to put the newest segment and the state file on
// the disk.
void TSpool::Sync() {
    if (FStateDirty)
        WriteState();
    if (FWriteFd >= 0)
        ::fdatasync(FWriteFd);
    if (FStateFd >= 0)
        ::fdatasync(FStateFd);
}
