/*
 * Decides whether the alarm hook's command may run and collects its program and arguments.
 * ReadHookCommand first looks whether a command is set, then reads the file again through a
 * checked descriptor and takes the command and arguments from those bytes alone. ProgramRefusal
 * then judges the program and each folder above it. Refusals travel as texts, where an empty one
 * means no objection, so callers must test refused as well as configured.
 */
#include "alarm/HookTrust.h"

#include "platform/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t MaxSettingsBytes = size_t(1) << 20;
constexpr int MaxArgs = 64;

bool WritableByOthers(const struct stat& st) {
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string Errno(int err) {
    return std::strerror(err);
}

// The file whole, read through one descriptor that is checked first.
std::string ReadTrusted(const std::string& path, unsigned uid, std::string& bytes) {
    // O_NONBLOCK keeps the open from hanging when the path is a FIFO without a writer; the type is
    // checked only after opening.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return "the settings file cannot be read: " + Errno(errno);
    struct stat st {};
    std::string refused;
    if (::fstat(fd, &st) != 0)
        refused = "the settings file cannot be read: " + Errno(errno);
    else if (!S_ISREG(st.st_mode))
        refused = "the settings file is not a regular file";
    else if (st.st_uid != uid)
        refused = "the settings file is not the user's own";
    else if (WritableByOthers(st))
        refused = "the settings file is writable by others";
    else if (size_t(st.st_size) > MaxSettingsBytes)
        refused = "the settings file is larger than 1 MiB";
    char buf[8192];
    // Skipped when a check has already refused, so the descriptor is still closed below.
    while (refused.empty()) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            refused = "the settings file cannot be read: " + Errno(errno);
        else if (n == 0)
            break;
        else if (bytes.size() + size_t(n) > MaxSettingsBytes)
            refused = "the settings file is larger than 1 MiB";
        else
            bytes.append(buf, size_t(n));
    }
    ::close(fd);
    return refused;
}

bool OwnedByUserOrRoot(const struct stat& st, unsigned uid) {
    return st.st_uid == uid || st.st_uid == 0;
}
} // namespace

// Fills realPath as soon as the path resolves, so it can be set even when a refusal is returned.
std::string ProgramRefusal(const std::string& program, unsigned uid, std::string& realPath) {
    if (program.empty() || program[0] != '/')
        return "the command is not an absolute path";
    char resolved[PATH_MAX];
    if (!::realpath(program.c_str(), resolved))
        return "the program cannot be found: " + Errno(errno);
    realPath = resolved;
    struct stat st {};
    if (::stat(resolved, &st) != 0)
        return "the program cannot be found: " + Errno(errno);
    if (!S_ISREG(st.st_mode))
        return "the program is not a regular file";
    if (!OwnedByUserOrRoot(st, uid))
        return "the program is neither the user's nor root's";
    if (WritableByOthers(st))
        return "the program is writable by others";
    if (::access(resolved, X_OK) != 0)
        return "the program cannot be run: " + Errno(errno);
    // A folder others can write lets them put another program in its place; a sticky one
    // (as /tmp) keeps them from removing or renaming what is not theirs.
    std::string dir = realPath;
    // Walks from the program's folder up to the root: /usr/bin/hook checks /usr/bin, /usr and /.
    // The path is already resolved, so no symbolic link hides a folder.
    do {
        const size_t slash = dir.find_last_of('/');
        // A slash at index 0 means the parent is the root; substr would give an empty string there
        // and the loop would not end.
        dir = slash == 0 ? std::string("/") : dir.substr(0, slash);
        struct stat d {};
        if (::stat(dir.c_str(), &d) != 0)
            return "the folder " + dir + " cannot be examined: " + Errno(errno);
        if (!OwnedByUserOrRoot(d, uid))
            return "the folder " + dir + " is neither the user's nor root's";
        if (WritableByOthers(d) && !(d.st_mode & S_ISVTX))
            return "the folder " + dir + " is writable by others";
    } while (dir != "/");
    return {};
}

THookCommand ReadHookCommand(const std::string& settingsFile, unsigned uid) {
    THookCommand c;
    // Whether a command is set at all is read first, so that a settings file without one is
    // never judged and never reported.
    const TIniFile plain(settingsFile);
    c.command = plain.ReadString("ALARM", "COMMAND", "");
    if (c.command.empty())
        return c;
    c.configured = true;
    std::string bytes;
    c.refused = ReadTrusted(settingsFile, uid, bytes);
    if (!c.refused.empty())
        return c;
    // Taken from the checked bytes, not from the first reading, since the file may have changed in
    // between.
    const std::string program = IniValue(bytes, "ALARM", "COMMAND", "");
    c.command = program;
    // The command was gone by the second reading: this counts as not configured, not as a refusal.
    if (program.empty()) {
        c.configured = false;
        return c;
    }
    for (int i = 1; i <= MaxArgs; ++i) {
        const std::string key = "ARG" + std::to_string(i);
        // A lone NUL stands for a missing key, so that an argument set to empty text is still
        // passed on.
        const std::string none = std::string(1, '\0');
        const std::string arg = IniValue(bytes, "ALARM", key, none);
        // With ARG1 and ARG3 but no ARG2, only ARG1 is taken.
        if (arg == none)
            break;
        c.args.push_back(arg);
    }
    c.refused = ProgramRefusal(program, uid, c.program);
    return c;
}
