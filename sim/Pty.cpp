#include "sim/Pty.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace qysim {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

bool IsLinkTo(const std::string& path, const std::string& target) {
    char buf[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n >= 0 && std::string(buf, static_cast<size_t>(n)) == target;
}

} // namespace

Pty OpenPty() {
    Pty pty;
    pty.master = Fd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!pty.master.Valid())
        Fail("posix_openpt");
    if (grantpt(pty.master.Get()) != 0)
        Fail("grantpt");
    if (unlockpt(pty.master.Get()) != 0)
        Fail("unlockpt");
    char name[PATH_MAX];
    if (ptsname_r(pty.master.Get(), name, sizeof name) != 0)
        Fail("ptsname_r");
    pty.slavePath = name;
    const int flags = fcntl(pty.master.Get(), F_GETFL);
    if (flags < 0 || fcntl(pty.master.Get(), F_SETFL, flags | O_NONBLOCK) != 0)
        Fail("fcntl");

    pty.slave = Fd(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!pty.slave.Valid())
        Fail("open " + pty.slavePath);
    // Before the path is told to anyone, so that every other open and close is seen.
    pty.users = SlaveUsers(pty.slavePath);
    // Raw from the start: no echo of the program's frames, no CR/NL translation of our lines,
    // whatever the program does or has not yet done to the port. The speed stays the
    // terminal's default, as a port left by someone else would be: the program must set it.
    termios tio{};
    if (tcgetattr(pty.slave.Get(), &tio) != 0)
        Fail("tcgetattr");
    cfmakeraw(&tio);
    if (tcsetattr(pty.slave.Get(), TCSANOW, &tio) != 0)
        Fail("tcsetattr");
    return pty;
}

void MakeLink(const std::string& path, const std::string& target) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            throw std::runtime_error(path + " exists and is not a symbolic link; left alone");
        if (unlink(path.c_str()) != 0 && errno != ENOENT)
            Fail("unlink " + path);
    }
    // symlink() never replaces anything, so a file that appeared meanwhile is kept as well.
    if (symlink(target.c_str(), path.c_str()) != 0)
        Fail("symlink " + path);
}

void RemoveLink(const std::string& path, const std::string& target) {
    if (IsLinkTo(path, target))
        unlink(path.c_str());
}

} // namespace qysim
