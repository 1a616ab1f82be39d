#include "platform/IniFile.h"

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
#include <vector>

namespace {

// A settings file is a few lines: anything bigger is not one, and must not cost the start-up
// its memory or time.
constexpr std::size_t MaxFileBytes = std::size_t(1) << 20;
constexpr std::size_t MaxValueBytes = 4096;
constexpr std::string_view Bom = "\xEF\xBB\xBF";

struct Line {
    std::string text; // without its line end
    std::string end;  // "\n", "\r\n", "\r" or "" for a last line without one
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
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

// Reads a regular file of at most MaxFileBytes whole. The open neither waits (a FIFO) nor makes
// a terminal the controlling one; what it opened is checked before a byte is read.
TRead ReadCapped(const std::string& path, int extraFlags, std::string& bytes, int& err) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags);
    if (fd < 0) {
        err = errno;
        return err == ENOENT ? TRead::Absent : TRead::Failed;
    }
    struct stat st {};
    TRead result = TRead::Whole;
    if (::fstat(fd, &st) != 0) {
        err = errno;
        result = TRead::Failed;
    } else if (!S_ISREG(st.st_mode)) {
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

std::vector<Line> SplitLines(std::string_view bytes) {
    std::vector<Line> lines;
    ForEachLine(bytes, [&](std::string_view text, std::string_view end) {
        lines.push_back({std::string(text), std::string(end)});
        return true;
    });
    return lines;
}

// The line end new lines get: the file's own (that of its first ended line), else LF.
std::string LineEndOf(const std::vector<Line>& lines) {
    for (const Line& l : lines)
        if (!l.end.empty())
            return l.end;
    return "\n";
}

// Index of the first line of the named section's header, or -1.
long FindSection(const std::vector<Line>& lines, const std::string& section) {
    std::string_view name;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (SectionName(lines[i].text, name) && SameName(name, section))
            return long(i);
    return -1;
}

// The first key line with this name after the header at index head, up to the next section;
// sets last to the last key line of the section (head when there is none).
long FindKey(const std::vector<Line>& lines, long head, const std::string& key, long& last) {
    last = head;
    long found = -1;
    std::string_view name;
    for (std::size_t i = std::size_t(head) + 1; i < lines.size(); ++i) {
        if (SectionName(lines[i].text, name))
            break;
        if (KeyOf(lines[i].text, name)) {
            last = long(i);
            if (found < 0 && SameName(name, key))
                found = long(i);
        }
    }
    return found;
}

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

[[noreturn]] void WriteFailed(const std::string& path, const std::string& reason) {
    throw std::runtime_error("Unable to write to " + path + ": " + reason);
}

} // namespace

TIniFile::TIniFile(std::string path) : FPath(std::move(path)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    std::string bytes;
    int err = 0;
    if (ReadCapped(FPath, 0, bytes, err) != TRead::Whole)
        return defaultValue;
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
    switch (ReadCapped(link.path, O_NOFOLLOW, bytes, err)) {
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
    const std::string_view bom(bytes.data(), bytes.size() - text.size());
    std::vector<Line> lines = SplitLines(text);
    const std::string eol = LineEndOf(lines);
    const long head = FindSection(lines, section);
    if (head < 0) {
        if (!lines.empty() && lines.back().end.empty())
            lines.back().end = eol;
        lines.push_back({"[" + section + "]", eol});
        lines.push_back({key + "=" + value, eol});
    } else {
        long last = 0;
        const long at = FindKey(lines, head, key, last);
        if (at >= 0) {
            // Keep the key as it was spelt and the blanks after the "=".
            std::string& line = lines[std::size_t(at)].text;
            std::size_t start = line.find('=') + 1;
            while (start < line.size() && IsBlank(line[start]))
                ++start;
            line = line.substr(0, start) + value;
        } else {
            Line& before = lines[std::size_t(last)];
            if (before.end.empty())
                before.end = eol;
            lines.insert(lines.begin() + last + 1, Line{key + "=" + value, eol});
        }
    }

    std::string out(bom);
    for (const Line& l : lines)
        out += l.text + l.end;
    if (const TFileWriteError e = ReplaceFileContents(link.path, out, TInPlace::Never))
        WriteFailed(FPath, e.Reason());
}
