/*
 * Reads a broker password from the first line of a file, after checking on the open descriptor
 * that it is a regular file which neither its group nor others may read. Whatever stands in the
 * way is thrown as TPasswordFileError with the path in it.
 */
#include "mqtt/PasswordFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A broker password is at most 65535 bytes; anything much longer is not a password file.
constexpr std::size_t MaxBytes = 65536 + 2;

// Closes the descriptor on every way out, the throws included.
struct TFd {
    int fd;
    ~TFd() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::string ReadPasswordFile(const std::string& path) {
    const std::string what = "the MQTT password file " + path;
    // Without O_NONBLOCK, opening a FIFO would hang until a writer came, before the check for a
    // regular file could refuse it.
    TFd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (f.fd < 0)
        throw TPasswordFileError("cannot read " + what + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0)
        throw TPasswordFileError("cannot read " + what + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw TPasswordFileError(what + " is no regular file");
    // Checked on what was opened, so a link or a rename in between cannot slip past.
    if (st.st_mode & (S_IRGRP | S_IROTH))
        throw TPasswordFileError(what + " can be read by " +
                                 ((st.st_mode & S_IROTH) ? "every user" : "its group") +
                                 ": make it the owner's alone (chmod 600 " + path + ")");
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw TPasswordFileError("cannot read " + what + ": " + std::strerror(errno));
        if (n == 0)
            break;
        text.append(buffer, std::size_t(n));
        // Bounds the whole file, not just its first line, so a huge file is not read to its end.
        if (text.size() > MaxBytes)
            throw TPasswordFileError(what + " is longer than a password can be (65535 bytes)");
    }
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos)
        text.resize(end);
    if (text.empty())
        throw TPasswordFileError(what + " holds no password on its first line");
    // Still needed after the cap above, which lets a single line of 65536 to 65538 bytes through.
    if (text.size() > 65535)
        throw TPasswordFileError(what + " is longer than a password can be (65535 bytes)");
    return text;
}
