#include "comm/ShownName.h"

#include <vector>

namespace {

// The length of the UTF-8 character at s[pos], or 1 for a byte that starts none.
std::size_t CharLength(std::string_view s, std::size_t pos) {
    const unsigned char lead = static_cast<unsigned char>(s[pos]);
    const std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 1;
    if (pos + n > s.size())
        return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[pos + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

} // namespace

std::string ShownPortName(std::string_view name) {
    if (name.size() <= ShownNameMaxChars) // bytes, so no more characters either
        return std::string(name);
    std::vector<std::size_t> starts; // where each character starts
    for (std::size_t pos = 0; pos < name.size(); pos += CharLength(name, pos))
        starts.push_back(pos);
    if (starts.size() <= ShownNameMaxChars)
        return std::string(name);
    const std::size_t head = (ShownNameMaxChars - 1) / 2;
    const std::size_t tail = ShownNameMaxChars - 1 - head;
    return std::string(name.substr(0, starts[head])) + "\u2026" +
           std::string(name.substr(starts[starts.size() - tail]));
}
