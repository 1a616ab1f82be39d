#include "recording/RecordFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TRecordFile::TRecordFile(Clock clock) : FClock(std::move(clock)) {}

TRecordFile::~TRecordFile() {
    Close();
}

std::chrono::steady_clock::time_point TRecordFile::Now() const {
    return FClock ? FClock() : std::chrono::steady_clock::now();
}

bool TRecordFile::Open(const std::string& path, const std::string& first, TOpenMode mode) {
    Close();
    FPath = path;
    FError.clear();
    FSize = 0;
    if (mode == TOpenMode::Append)
        return OpenAtEnd(path) && (FSize > 0 || first.empty() || Append(first));
    FFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (FFd < 0)
        return Fail(errno);
    FLastSync = Now();
    return first.empty() || Append(first);
}

bool TRecordFile::OpenAtEnd(const std::string& path) {
    // Read access only to look at the last byte; a file we may only write is appended to as is.
    const int flags = O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY;
    FFd = ::open(path.c_str(), O_RDWR | flags, 0666);
    if (FFd < 0 && errno == EACCES)
        FFd = ::open(path.c_str(), O_WRONLY | flags, 0666);
    if (FFd < 0)
        return Fail(errno);
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        return Fail(errno);
    FSize = (long long)st.st_size;
    FLastSync = Now();
    // A last line cut off (power lost in the middle of a write) is ended, so the next line
    // stands on its own instead of being glued to it.
    char last = '\n';
    if (FSize > 0 && ::pread(FFd, &last, 1, FSize - 1) == 1 && last != '\n')
        return Append("\n");
    return true;
}

bool TRecordFile::OpenDescriptor(int fd, const std::string& name, const std::string& first) {
    Close();
    FPath = name;
    FError.clear();
    FFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (FFd < 0)
        return Fail(errno);
    // A file opened for appending keeps what it held; on a pipe there is no offset and the
    // cut-off of a failed line simply fails.
    const off_t at = ::lseek(FFd, 0, SEEK_END);
    FSize = at < 0 ? 0 : (long long)at;
    FLastSync = Now();
    return first.empty() || Append(first);
}

bool TRecordFile::WriteWhole(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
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
    if (now - FLastSync >= SyncInterval) {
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
