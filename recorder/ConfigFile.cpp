/*
 * Turns a configuration file into numbered option lines in one pass: each line is trimmed, skipped
 * or split at its first blank. Whether an option exists or needs a value is left to the caller.
 */
#include "recorder/ConfigFile.h"

#include "comm/TextTrim.h"
#include "recorder/Options.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The stream is binary, so the \r of a CRLF line end is trimmed here.
constexpr const char* Blanks = " \t\r";

std::string Trimmed(const std::string& text) {
    return std::string(Trim(text, Blanks));
}

} // namespace

std::vector<TConfigLine> ReadConfigFile(const std::string& path, bool mayBeMissing) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int error = errno;
        if (error == ENOENT && mayBeMissing)
            return {};
        throw TUsageError("cannot read " + path + ": " + std::strerror(error));
    }
    std::vector<TConfigLine> lines;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        text = Trimmed(text);
        if (text.empty() || text[0] == '#')
            continue;
        const std::size_t blank = text.find_first_of(Blanks);
        TConfigLine line;
        line.number = number;
        line.option = text.substr(0, blank);
        if (blank != std::string::npos)
            line.value = Trimmed(text.substr(blank));
        lines.push_back(std::move(line));
    }
    // getline stops alike at the end and on a read error; bad() tells them apart.
    if (in.bad())
        throw TUsageError("cannot read " + path + ": " + std::strerror(errno));
    return lines;
}
