#include "recording/RecordFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

TRecordFile::TRecordFile(Clock clock, std::chrono::milliseconds syncInterval)
    : FClock(std::move(clock)), FSyncInterval(syncInterval) {}

TRecordFile::~TRecordFile() {
    Close();
}

std::chrono::steady_clock::time_point TRecordFile::Now() const {
    return FClock ? FClock() : std::chrono::steady_clock::now();
}

bool TRecordFile::Open(const std::string& path, const std::string& first, TOpenMode mode) {
    Close();
    FGaveUp = false;
    FPath = path;
    FError.clear();
    FSize = 0;
    if (mode == TOpenMode::Append)
        return OpenAtEnd(path) && (first.empty() || Append(first));
    if (!OpenBlocking(path, O_TRUNC))
        return false;
    NoteKind();
    FLastSync = Now();
    return first.empty() || Append(first);
}

bool TRecordFile::OpenBlocking(const std::string& path, int extraFlags) {
    // O_NONBLOCK for the open alone: a named pipe nobody reads fails (ENXIO) instead of
    // waiting in open() for good; the writes then block as on any file.
    FFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | extraFlags,
                 0666);
    if (FFd < 0)
        return Fail(errno);
    if (!ClearNonBlocking(FFd))
        return Fail(errno);
    return true;
}

bool ClearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool TRecordFile::OpenAtEnd(const std::string& path) {
    if (!OpenBlocking(path, O_APPEND))
        return false;
    // What the file held counts as whole: a failed line is cut back to it, not before.
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        return Fail(errno);
    FSize = (long long)st.st_size;
    FMayBlock = !S_ISREG(st.st_mode);
    FLastSync = Now();
    return true;
}

void TRecordFile::NoteKind() {
    struct stat st {};
    FMayBlock = ::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode);
}

bool TRecordFile::OpenDescriptor(int fd, const std::string& name, const std::string& first) {
    Close();
    FGaveUp = false;
    FPath = name;
    FError.clear();
    FFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (FFd < 0)
        return Fail(errno);
    // A file opened for appending keeps what it held; on a pipe there is no offset and the
    // cut-off of a failed line simply fails.
    const off_t at = ::lseek(FFd, 0, SEEK_END);
    FSize = at < 0 ? 0 : (long long)at;
    NoteKind();
    FLastSync = Now();
    return first.empty() || Append(first);
}

bool TRecordFile::WaitWritable() {
    // A signal handler that restarts calls would never end a write blocked on a full pipe; a
    // poll is never restarted, and a line that fits the pipe then goes in whole.
    pollfd p{FFd, POLLOUT, 0};
    for (;;) {
        const int n = ::poll(&p, 1, int(WaitSlice.count()));
        if (n > 0)
            return true; // writable, or an error the write tells
        if (n < 0 && errno != EINTR)
            return Fail(errno);
        if (!FMayWait()) {
            FGaveUp = true;
            return Fail(ECANCELED);
        }
    }
}

bool TRecordFile::WriteWhole(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A regular file takes every write at once: only a pipe or the like is waited for.
        if (FMayWait && FMayBlock && !WaitWritable())
            return false;
        const ssize_t n = ::write(FFd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : EIO);
        // A short write (the size limit reached): the next call tells why it stopped.
        done += std::size_t(n);
    }
    return true;
}

bool TRecordFile::Append(const std::string& line) {
    if (FFd < 0) {
        if (FError.empty())
            FError = std::strerror(EBADF);
        return false;
    }
    if (!WriteWhole(line))
        return false;
    FSize += (long long)line.size();
    const auto now = Now();
    if (now - FLastSync >= FSyncInterval) {
        FLastSync = now;
        ++FSyncs;
        if (!Sync())
            return Fail(errno);
    }
    return true;
}

bool TRecordFile::Sync() {
    // A pipe or a terminal has no medium to flush to: that is no failure.
    return ::fdatasync(FFd) == 0 || errno == EINVAL;
}

bool TRecordFile::Fail(int error) {
    FError = std::strerror(error);
    if (FFd >= 0) {
        // Whatever part of a line got through is cut off again: only whole lines stay.
        (void)!::ftruncate(FFd, FSize);
        ::close(FFd);
        FFd = -1;
    }
    return false;
}

bool TRecordFile::Close() {
    if (FFd < 0)
        return FError.empty();
    ++FSyncs;
    const bool synced = Sync();
    const int syncError = errno;
    const bool closed = ::close(FFd) == 0;
    const int closeError = errno;
    FFd = -1;
    if (!synced || !closed) {
        FError = std::strerror(!synced ? syncError : closeError);
        return false;
    }
    return true;
}
