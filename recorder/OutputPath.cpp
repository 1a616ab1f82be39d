#include "recorder/OutputPath.h"

#include <cstring>
#include <vector>

namespace {
// Dates, times, week and day numbers, zone names: what can stand in a file name.
constexpr const char* FileNameFields = "aAbBcCdDeFgGhHIjklmMpPrRsSTuUVwWxXyYzZ%";
} // namespace

bool HasTimeFields(const std::string& path) {
    return path.find('%') != std::string::npos;
}

std::string TimeFieldsFault(const std::string& path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%')
            continue;
        std::size_t at = i + 1;
        // The alternative forms (%Ey, %Od) take the same letters.
        if (at < path.size() && (path[at] == 'E' || path[at] == 'O'))
            ++at;
        if (at >= path.size())
            return "a '%' at the end (write %% for a '%' itself)";
        if (path[at] == '\0' || !std::strchr(FileNameFields, path[at]))
            return "no file name field %" + path.substr(i + 1, at - i);
        i = at;
    }
    return {};
}

std::string ExpandTimeFields(const std::string& path, std::time_t t) {
    std::tm local{};
    if (!localtime_r(&t, &local))
        return path;
    // strftime gives 0 both for a full buffer and for an empty result: a mark at the end tells
    // them apart.
    const std::string format = path + "|";
    std::vector<char> buffer(path.size() * 4 + 64);
    for (;;) {
        const std::size_t n = std::strftime(buffer.data(), buffer.size(), format.c_str(), &local);
        if (n > 0)
            return std::string(buffer.data(), n - 1);
        buffer.resize(buffer.size() * 2);
    }
}
