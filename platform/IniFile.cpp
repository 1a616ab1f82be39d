#include "platform/IniFile.h"

#include "platform/SafeFile.h"
#include "platform/StrToInt.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Line {
    std::string text; // without its line end
    std::string end;  // "\n", "\r\n" or "" for a last line without one
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) {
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
bool SectionName(const std::string& text, std::string& name) {
    const std::string t = Trim(text);
    if (t.size() < 2 || t.front() != '[')
        return false;
    const std::size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

bool IsComment(const std::string& text) {
    const std::string t = Trim(text);
    return !t.empty() && (t[0] == ';' || t[0] == '#');
}

// A key line "key = value"; false for lines without "=" and for comments.
bool KeyOf(const std::string& text, std::string& key) {
    if (IsComment(text))
        return false;
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(text.substr(0, eq));
    return true;
}

std::string ValueOf(const std::string& text) {
    return Trim(text.substr(text.find('=') + 1));
}

std::string SystemReason(int err) {
    return std::strerror(err);
}

[[noreturn]] void WriteFailed(const std::string& path, int err) {
    throw std::runtime_error("Unable to write to " + path + ": " + SystemReason(err));
}

// Reads the whole file; false with err set when it cannot be read (ENOENT when it is absent).
bool ReadAll(const std::string& path, std::string& bytes, int& err) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buf, std::size_t(n));
    }
    ::close(fd);
    return true;
}

std::vector<Line> SplitLines(const std::string& bytes) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t nl = bytes.find('\n', pos);
        Line line;
        if (nl == std::string::npos) {
            line.text = bytes.substr(pos);
            pos = bytes.size();
        } else {
            line.text = bytes.substr(pos, nl - pos);
            line.end = "\n";
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.end = "\r\n";
            }
            pos = nl + 1;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The line end new lines get: the file's own when its first line ends in CR LF, else LF.
std::string LineEndOf(const std::vector<Line>& lines) {
    for (const Line& l : lines)
        if (!l.end.empty())
            return l.end;
    return "\n";
}

// Index of the first line of the named section's header, or -1.
long FindSection(const std::vector<Line>& lines, const std::string& section) {
    std::string name;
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
    std::string name;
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

// The file the name leads to: a link to a settings file is written through, not replaced.
std::string TargetOf(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

} // namespace

TIniFile::TIniFile(std::string path) : FPath(std::move(path)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    std::string bytes;
    int err = 0;
    if (!ReadAll(FPath, bytes, err))
        return defaultValue;
    const std::vector<Line> lines = SplitLines(bytes);
    const long head = FindSection(lines, section);
    if (head < 0)
        return defaultValue;
    long last = 0;
    const long at = FindKey(lines, head, key, last);
    return at < 0 ? defaultValue : ValueOf(lines[std::size_t(at)].text);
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
        WriteFailed(FPath, EINVAL);

    const std::string target = TargetOf(FPath);
    std::string bytes;
    int err = 0;
    // Only a file that is not there counts as empty: rewriting one that could not be read
    // would lose its other lines.
    if (!ReadAll(target, bytes, err) && err != ENOENT)
        WriteFailed(FPath, err);

    std::vector<Line> lines = SplitLines(bytes);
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
            std::string& text = lines[std::size_t(at)].text;
            std::size_t start = text.find('=') + 1;
            while (start < text.size() && IsBlank(text[start]))
                ++start;
            text = text.substr(0, start) + value;
        } else {
            Line& before = lines[std::size_t(last)];
            if (before.end.empty())
                before.end = eol;
            lines.insert(lines.begin() + last + 1, Line{key + "=" + value, eol});
        }
    }

    std::string out;
    for (const Line& l : lines)
        out += l.text + l.end;
    if (const TFileWriteError e = ReplaceFileContents(FPath, out, TInPlace::Never))
        WriteFailed(FPath, e.error);
}
