#include "platform/IniFile.h"

#include "comm/TextTrim.h"
#include "platform/SafeFile.h"
#include "platform/StrToInt.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A settings file is a few lines: anything bigger is not one, and must not cost the start-up
// its memory or time.
constexpr std::size_t MaxFileBytes = std::size_t(1) << 20;
constexpr std::size_t MaxValueBytes = 4096;
constexpr std::string_view Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Names and values lose the blanks around them, and a CR left at the end.
std::string_view Trim(std::string_view s) {
    return TrimRight(TrimLeft(s, " \t"), " \t\r");
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// A section header: "[name]" with blanks allowed around; returns false for other lines.
bool SectionName(std::string_view text, std::string_view& name) {
    const std::string_view t = Trim(text);
    if (t.size() < 2 || t.front() != '[')
        return false;
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos)
        return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

bool IsComment(std::string_view text) {
    const std::string_view t = Trim(text);
    return !t.empty() && (t[0] == ';' || t[0] == '#');
}

// A key line "key = value"; false for lines without "=" and for comments.
bool KeyOf(std::string_view text, std::string_view& key) {
    if (IsComment(text))
        return false;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(text.substr(0, eq));
    return true;
}

std::string_view ValueOf(std::string_view text) {
    return Trim(text.substr(text.find('=') + 1));
}

// Calls f(text, end) for each line until it returns false. A line ends in LF, CR LF or a lone
// CR (as some Windows editors write).
template <class F> void ForEachLine(std::string_view bytes, F f) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t brk = bytes.find_first_of("\r\n", pos);
        if (brk == std::string_view::npos) {
            f(bytes.substr(pos), std::string_view());
            return;
        }
        const std::size_t endSize =
            bytes[brk] == '\r' && brk + 1 < bytes.size() && bytes[brk + 1] == '\n' ? 2 : 1;
        if (!f(bytes.substr(pos, brk - pos), bytes.substr(brk, endSize)))
            return;
        pos = brk + endSize;
    }
}

enum class TRead { Whole, Absent, NotRegular, TooLarge, Failed };

// Reads a regular file of at most MaxFileBytes whole. Nothing else is opened at all (opening a
// device can act on it); the open neither waits (a FIFO put there since) nor makes a terminal
// the controlling one, and what it opened must be the file looked at.
TRead ReadCapped(const std::string& path, bool noFollow, std::string& bytes, int& err) {
    bytes.clear();
    struct stat named {};
    if ((noFollow ? ::lstat(path.c_str(), &named) : ::stat(path.c_str(), &named)) != 0) {
        err = errno;
        return err == ENOENT ? TRead::Absent : TRead::Failed;
    }
    if (!S_ISREG(named.st_mode))
        return TRead::NotRegular;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                            (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0) {
        err = errno;
        return err == ENOENT ? TRead::Absent : TRead::Failed;
    }
    struct stat st {};
    TRead result = TRead::Whole;
    if (::fstat(fd, &st) != 0) {
        err = errno;
        result = TRead::Failed;
    } else if (!S_ISREG(st.st_mode) || st.st_dev != named.st_dev || st.st_ino != named.st_ino) {
        result = TRead::NotRegular;
    } else if (std::size_t(st.st_size) > MaxFileBytes) {
        result = TRead::TooLarge;
    }
    // One byte past the cap tells a file that grew since the fstat.
    char buf[8192];
    while (result == TRead::Whole) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            result = TRead::Failed;
        } else if (n == 0) {
            break;
        } else if (bytes.size() + std::size_t(n) > MaxFileBytes) {
            result = TRead::TooLarge;
        } else {
            bytes.append(buf, std::size_t(n));
        }
    }
    ::close(fd);
    if (result != TRead::Whole)
        bytes.clear();
    return result;
}

// The text after a leading byte-order mark, which is kept apart so a write can put it back.
std::string_view AfterBom(std::string_view bytes) {
    return bytes.substr(0, Bom.size()) == Bom ? bytes.substr(Bom.size()) : bytes;
}

// The line end new lines get: the file's own (that of its first line), else LF.
std::string_view LineEndOf(std::string_view text) {
    const std::size_t brk = text.find_first_of("\r\n");
    if (brk == std::string_view::npos)
        return "\n";
    if (text[brk] == '\r')
        return brk + 1 < text.size() && text[brk + 1] == '\n' ? "\r\n" : "\r";
    return "\n";
}

// Where a write changes the text, found in one pass without copying its lines.
struct TEdit {
    bool section = false; // the section's header is there
    bool key = false;     // and the key in it: its value runs from valueStart to valueEnd
    std::size_t valueStart = 0, valueEnd = 0;
    // Otherwise a new key line goes here: after the section's last key line, or its header;
    // ended says whether that line has a line end of its own.
    std::size_t insertAt = 0;
    bool ended = true;
};

TEdit FindEdit(std::string_view text, const std::string& section, const std::string& key) {
    TEdit edit;
    ForEachLine(text, [&](std::string_view line, std::string_view end) {
        const std::size_t at = std::size_t(line.data() - text.data());
        std::string_view name;
        if (SectionName(line, name)) {
            if (edit.section)
                return false;
            edit.section = SameName(name, section);
        } else if (!edit.section || !KeyOf(line, name)) {
            return true;
        } else if (SameName(name, key)) {
            // Keep the key as it was spelt and the blanks after the "=".
            std::size_t start = line.find('=') + 1;
            while (start < line.size() && IsBlank(line[start]))
                ++start;
            edit.key = true;
            edit.valueStart = at + start;
            edit.valueEnd = at + line.size();
            return false;
        }
        if (edit.section) {
            edit.insertAt = at + line.size() + end.size();
            edit.ended = !end.empty();
        }
        return true;
    });
    return edit;
}

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

[[noreturn]] void WriteFailed(const std::string& path, const std::string& reason) {
    throw std::runtime_error("Unable to write to " + path + ": " + reason);
}

} // namespace

TIniFile::TIniFile(std::string path) : FPath(std::move(path)) {}

std::string IniValue(std::string_view bytes, const std::string& section, const std::string& key,
                     const std::string& defaultValue) {
    bool inSection = false, found = false;
    std::string_view value;
    ForEachLine(AfterBom(bytes), [&](std::string_view text, std::string_view) {
        std::string_view name;
        if (SectionName(text, name)) {
            if (inSection)
                return false; // the first section of the name is the one read
            inSection = SameName(name, section);
        } else if (inSection && KeyOf(text, name) && SameName(name, key)) {
            value = ValueOf(text);
            found = true;
            return false;
        }
        return true;
    });
    if (!found || value.size() > MaxValueBytes)
        return defaultValue;
    return std::string(value);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    std::string bytes;
    int err = 0;
    if (ReadCapped(FPath, false, bytes, err) != TRead::Whole)
        return defaultValue;
    return IniValue(bytes, section, key, defaultValue);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t defaultValue) const {
    int32_t value = defaultValue;
    if (!TryStrToInt(ReadString(section, key, std::string()), value))
        return defaultValue;
    return value;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    // A line break in a name or value would add lines of its own to the file.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        section.find(']') != std::string::npos || key.find('=') != std::string::npos ||
        Trim(key).empty())
        WriteFailed(FPath, std::strerror(EINVAL));

    const TLinkTarget link = FollowLinks(FPath);
    if (link.refused)
        WriteFailed(FPath, link.refused.Reason());
    std::string bytes;
    int err = 0;
    // Only a file that is not there counts as empty: rewriting one that could not be read
    // whole would lose its other lines, and writing into a FIFO or device would hang or harm.
    switch (ReadCapped(link.path, true, bytes, err)) {
    case TRead::Whole:
    case TRead::Absent:
        break;
    case TRead::NotRegular:
        WriteFailed(FPath, "it is not a regular file");
    case TRead::TooLarge:
        WriteFailed(FPath, "it is larger than 1 MiB");
    case TRead::Failed:
        WriteFailed(FPath, std::strerror(err));
    }

    const std::string_view text = AfterBom(bytes);
    const std::string_view eol = LineEndOf(text);
    const TEdit edit = FindEdit(text, section, key);
    const std::size_t offset = bytes.size() - text.size(); // a byte-order mark stays
    std::string out;
    if (edit.key) {
        out = bytes.substr(0, offset + edit.valueStart) + value +
              bytes.substr(offset + edit.valueEnd);
    } else {
        std::string lines;
        std::size_t at = offset + edit.insertAt;
        bool ended = edit.ended;
        if (!edit.section) {
            at = bytes.size();
            ended = text.empty() || text.back() == '\n' || text.back() == '\r';
            lines = "[" + section + "]" + std::string(eol);
        }
        lines += key + "=" + value + std::string(eol);
        out = bytes.substr(0, at) + (ended ? "" : std::string(eol)) + lines + bytes.substr(at);
    }
    if (const TFileWriteError e = ReplaceFileContents(link.path, out, TInPlace::Never))
        WriteFailed(FPath, e.Reason());
}
