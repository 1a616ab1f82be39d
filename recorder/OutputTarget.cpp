#include "recorder/OutputTarget.h"

#include "recording/RecordFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

TOutputTarget::TOutputTarget(std::string path) : FPath(std::move(path)) {}

TOutputTarget::~TOutputTarget() {
    Abandon();
}

std::string TOutputTarget::Name() const {
    return FPath == "-" ? "standard output" : FPath;
}

TOutputTarget::TState TOutputTarget::Fail(int error) {
    FError = std::strerror(error);
    return TState::Failed;
}

TOutputTarget::TState TOutputTarget::Open() {
    if (FPath == "-" || FFd >= 0)
        return TState::Open;
    // O_NONBLOCK: a named pipe without a reader fails with ENXIO instead of waiting in open()
    // for good. No O_TRUNC: the file is emptied when the recording begins.
    const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(FPath.c_str(), flags);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(FPath.c_str(), flags | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
        // Made by someone else meanwhile, or a link to a file not there yet: opened as it is,
        // and never removed.
        if (fd < 0 && errno == EEXIST)
            fd = ::open(FPath.c_str(), flags | O_CREAT, 0666);
    }
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (error == ENXIO && ::stat(FPath.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
            return TState::NoReader;
        return Fail(error);
    }
    struct stat st {};
    // Writes wait for a slow reader as before; only the open must not.
    if (::fstat(fd, &st) != 0 || !ClearNonBlocking(fd)) {
        const int error = errno;
        ::close(fd);
        if (created)
            ::unlink(FPath.c_str());
        return Fail(error);
    }
    FFd = fd;
    FRegular = S_ISREG(st.st_mode);
    FCreated = created;
    FDevice = st.st_dev;
    FInode = st.st_ino;
    return TState::Open;
}

bool TOutputTarget::Begin(TRecordFile& file, const std::string& first, bool empty) {
    if (FPath == "-") {
        if (file.OpenDescriptor(STDOUT_FILENO, Name(), first))
            return true;
        FError = file.Error();
        return false;
    }
    if (FFd < 0) {
        Fail(EBADF);
        return false;
    }
    bool begun = true;
    if (FRegular && empty && ::ftruncate(FFd, 0) != 0) {
        Fail(errno);
        begun = false;
    } else if (!file.OpenDescriptor(FFd, FPath, first)) {
        FError = file.Error();
        begun = false;
    }
    // The recording holds its own descriptor now; the file stays, whatever happens next.
    ::close(FFd);
    FFd = -1;
    FCreated = false;
    return begun;
}

void TOutputTarget::Abandon() {
    if (FFd < 0)
        return;
    struct stat st {};
    // Only the empty file this run made, still under its name.
    if (FCreated && ::stat(FPath.c_str(), &st) == 0 && st.st_dev == FDevice &&
        st.st_ino == FInode && st.st_size == 0)
        ::unlink(FPath.c_str());
    ::close(FFd);
    FFd = -1;
    FCreated = false;
}
