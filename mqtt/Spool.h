// Messages on disk until the broker has them: the readings qyxrec could not hand over yet, in
// the order they came, kept across a crash, a kill -9 or a reboot.
//
// The folder holds append-only segment files (NNNNNNNNNNNNNNNN.seg: a 16-byte header with the
// number of its first message, then one record per message: length, CRC-32, the number of the
// first message not delivered when it was written, payload), a state file with that number and
// the count of messages dropped, and a lock file that keeps a second recorder out. Each message
// is written with one write(): once Append returns, a killed process loses nothing. A record
// carries how far the broker had acknowledged, so that steady streaming needs no write of the
// state file; it is written when acknowledgements come with no message to carry them. The
// files are synced to the disk when the spool is closed; a power cut in between can lose what
// the kernel had not written back yet, and a record torn by it fails its checksum and is cut
// off at the next open.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct TSpoolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TSpoolPos {
    uint64_t index = 0;   // the message's number: one more than the one before in its segment
    uint64_t segment = 0; // its segment file's number
    uint64_t offset = 0;  // where its record starts in that file
};

class TSpool {
public:
    // Opens the spool in dir, made (0700, with its parents) when missing. Throws TSpoolError
    // when the folder cannot be made or used, or another process holds it.
    TSpool(const std::string& dir, uint64_t maxBytes);
    ~TSpool();
    TSpool(const TSpool&) = delete;
    TSpool& operator=(const TSpool&) = delete;

    // Appends one message. When it would make the spool larger than its bound, the oldest
    // segments go first and those of their messages not yet delivered are counted as dropped.
    // False with Error() when the message could not be written: it is not in the spool then.
    bool Append(std::string_view payload);
    // Reads the message at pos and moves pos to the next one; false at the end. A position
    // whose message was dropped meanwhile moves to Head() first.
    bool Read(TSpoolPos& pos, std::string& payload);
    // The broker has acknowledged every message before upTo: they leave the spool. With
    // carriedByNextAppend the state file is not written: the next Append's record says it.
    void Delivered(const TSpoolPos& upTo, bool carriedByNextAppend = false);

    TSpoolPos Head() const { return FHead; } // the oldest message not delivered
    TSpoolPos End() const;                   // where the next message goes
    uint64_t Pending() const { return FPending; }
    uint64_t Dropped() const { return FDropped; } // in all, since the spool was made
    uint64_t Bytes() const { return FBytes; }     // its segment files' size
    const std::string& Dir() const { return FDir; }
    const std::string& Error() const { return FError; }
    // What was found damaged and cut off at open or at a read, one text each; taken once.
    std::vector<std::string> TakeRepairs();
    // Writes the spool's files through to the disk.
    void Sync();

    static constexpr uint64_t HeaderBytes = 16;
    static constexpr uint64_t RecordHeaderBytes = 16;
    static constexpr uint32_t MaxPayload = 1 << 20;

private:
    struct TSegment {
        uint64_t number = 0;
        uint64_t first = 0;   // the number of its first message
        uint64_t records = 0; // its messages
        uint64_t bytes = 0;   // its file's size
        uint64_t End() const { return first + records; }
    };

    void OpenFolder();
    void ReadState();
    void WriteState();
    void ScanSegments(uint64_t headIndex);
    TSegment ScanSegment(uint64_t number, bool last, uint64_t& delivered);
    // The record at offset of a segment, read through a buffer; false when it is damaged.
    bool ReadRecord(uint64_t segment, uint64_t offset, std::string& payload, uint64_t* delivered);
    void NewSegment();
    void DropOldest();
    void RemoveSegment();
    void SettleHead();
    const TSegment* Find(uint64_t number) const;
    const TSegment* After(uint64_t number) const;
    int ReadFd(uint64_t number);
    bool Buffered(uint64_t segment, uint64_t offset, uint64_t size);
    std::string SegmentPath(uint64_t number) const;

    std::string FDir;
    uint64_t FMax;
    uint64_t FSegmentBytes; // a segment is closed once it has this much
    int FLockFd = -1;
    int FStateFd = -1;
    int FWriteFd = -1;
    int FReadFd = -1;
    uint64_t FReadSegment = 0;
    std::vector<unsigned char> FReadBuffer; // of FReadSegment, from FBufferOffset
    uint64_t FBufferOffset = 0;
    bool FStateDirty = false; // the head moved and neither the state file nor a record says so
    uint32_t FStateGeneration = 0;
    std::deque<TSegment> FSegments; // oldest first; the last one is written
    TSpoolPos FHead;
    uint64_t FPending = 0;
    uint64_t FDropped = 0;
    uint64_t FBytes = 0;
    std::string FError;
    std::vector<std::string> FRepairs;
};
