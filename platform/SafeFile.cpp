#include "platform/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all bytes, retrying after signals; returns 0 or the errno of the failure.
int WriteAll(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        left -= size_t(n);
    }
    return 0;
}

// path is the end of a link chain already followed: a link put there since is not followed.
TFileWriteError WriteInPlace(const std::string& path, const std::string& bytes) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return {errno, true, {}};
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return {error, false, {}};
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a new file beside target; the mode goes through the umask as for a plain create.
int OpenTemporary(const std::string& target, mode_t mode, std::string* name) {
    static thread_local std::mt19937 random{std::random_device{}()};
    const std::string stem = DirectoryOf(target) + "/." + BaseNameOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = stem + std::to_string(random()) + ".tmp";
        const int fd =
            ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The kernel's protected-symlinks rule for the link at path (lstat already in link).
bool MayFollow(const std::string& path, const struct stat& link) {
    struct stat folder {};
    if (::stat(DirectoryOf(path).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The kernel's own limit on links followed for one name.
constexpr int MaxLinks = 40;

} // namespace

std::string TFileWriteError::Reason() const {
    return reason.empty() ? std::string(std::strerror(error)) : reason;
}

TLinkTarget FollowLinks(const std::string& path) {
    TLinkTarget result{path, {}};
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(result.path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return result; // the end of the chain, or nothing there yet
        if (!MayFollow(result.path, st)) {
            const std::string what = hop == 0
                                         ? "it is a symbolic link"
                                         : "it leads through a symbolic link (" + result.path + ")";
            result.refused = {EACCES, true, what + " in a shared folder, made by another user"};
            return result;
        }
        std::string to(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(result.path.c_str(), &to[0], to.size());
        if (n < 0 || std::size_t(n) >= to.size()) {
            result.refused = {n < 0 ? errno : ENAMETOOLONG, true, {}};
            return result;
        }
        to.resize(std::size_t(n));
        result.path = !to.empty() && to.front() == '/' ? to : DirectoryOf(result.path) + "/" + to;
    }
    result.refused = {ELOOP, true, {}};
    return result;
}

TFileWriteError ReplaceFileContents(const std::string& path, const std::string& bytes,
                                    TInPlace inPlace) {
    if (path.empty())
        return {ENOENT, true, {}};

    const TLinkTarget link = FollowLinks(path);
    if (link.refused)
        return link.refused;
    const std::string& target = link.path;
    struct stat st {};
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (inPlace == TInPlace::Never)
            return {EINVAL, true, "it is not a regular file"};
        return WriteInPlace(target, bytes);
    }

    std::string temporary;
    const int fd = OpenTemporary(target, exists ? (st.st_mode & 07777) : 0666, &temporary);
    if (fd < 0) {
        if (inPlace == TInPlace::WhenNoTemporary)
            return WriteInPlace(target, bytes); // e.g. a folder that allows writing its files only
        return {errno, true, {}};
    }
    if (exists) {
        // Keep what the old file had; a plain user cannot give a file away, so a failure here
        // only means the new file is this user's own.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not an error: the new file stays this user's own.
        }
        (void)::fchmod(fd, st.st_mode & 07777);
    }
    int error = WriteAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return {error, false, {}};
}
