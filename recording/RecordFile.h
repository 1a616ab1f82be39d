// A file that grows by whole lines: each line goes to the kernel with one write() as it comes,
// so a crash of the program loses nothing already appended, and the data reaches the medium at
// most a sync interval later (fdatasync; a second unless the owner sets another). A line that
// cannot be written whole is taken back off the end, so the file only ever holds complete lines.
#pragma once

#include <chrono>
#include <functional>
#include <string>

// Takes O_NONBLOCK off fd again after an open that must not wait for a pipe's reader, so that
// writes wait as on any file. False with errno set.
bool ClearNonBlocking(int fd);

class TRecordFile {
public:
    // Empty: a new recording (the window's). Append: an existing file keeps what it holds and
    // grows at its end, first written after it (the caller knows what the file needs: a header
    // when it is empty, the end of a line cut off).
    enum class TOpenMode { Empty, Append };

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // clock decides when the next fdatasync is due; the steady clock when empty. syncInterval:
    // the longest a line that went in waits for the medium while lines keep coming.
    explicit TRecordFile(Clock clock = {}, std::chrono::milliseconds syncInterval = SyncInterval);
    ~TRecordFile();
    TRecordFile(const TRecordFile&) = delete;
    TRecordFile& operator=(const TRecordFile&) = delete;

    // Creates or empties the file (or appends to it) and writes first (a header, may be empty).
    // On failure the file is not open and Error() tells why.
    bool Open(const std::string& path, const std::string& first, TOpenMode mode = TOpenMode::Empty);
    // Appends to an open descriptor (standard output) under name, without emptying it: a copy
    // of fd is written and closed, fd itself stays open.
    bool OpenDescriptor(int fd, const std::string& name, const std::string& first);
    // Appends one line. On failure the file keeps only the lines before it, is closed, and
    // Error() tells why.
    bool Append(const std::string& line);
    // Flushes to the medium and closes; false (with Error()) when the data may not be there.
    bool Close();
    // Asked every WaitSlice while a write waits for a reader that takes nothing (a full pipe);
    // false gives the write up: the file is closed, Error() says "Operation canceled" and
    // GaveUp() holds. Unset, a write waits as long as the reader does.
    void SetMayWait(std::function<bool()> mayWait) { FMayWait = std::move(mayWait); }
    bool GaveUp() const { return FGaveUp; }

    bool IsOpen() const { return FFd >= 0; }
    const std::string& Path() const { return FPath; }
    // Bytes of whole lines in the file, its earlier contents included; a line whose write went
    // through stays counted when only the flush after it failed.
    long long Size() const { return FSize; }
    // The system's text for the last failure ("File too large", "No space left on device").
    const std::string& Error() const { return FError; }
    // How many times the data was flushed to the medium.
    int Syncs() const { return FSyncs; }

    static constexpr std::chrono::milliseconds SyncInterval{1000};
    static constexpr std::chrono::milliseconds WaitSlice{200};

private:
    bool WriteWhole(const std::string& bytes);
    bool OpenAtEnd(const std::string& path);
    // Opens for writing with extraFlags, without waiting for a reader of a named pipe.
    bool OpenBlocking(const std::string& path, int extraFlags);
    bool WaitWritable();
    // Whether writes to the open descriptor may wait for a reader (FMayBlock).
    void NoteKind();
    bool Sync();
    bool Fail(int error);
    std::chrono::steady_clock::time_point Now() const;

    Clock FClock;
    std::chrono::milliseconds FSyncInterval;
    std::function<bool()> FMayWait;
    bool FMayBlock = true; // a write may wait for a reader: not a regular file
    bool FGaveUp = false;
    std::string FPath;
    std::string FError;
    int FFd = -1;
    long long FSize = 0; // bytes of whole lines in the file
    std::chrono::steady_clock::time_point FLastSync{};
    int FSyncs = 0;
};
