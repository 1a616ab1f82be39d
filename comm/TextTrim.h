// Trimming characters off the ends of a text, without copying. Plain C++17, so that the serial
// component and the toolkit side share it.
#pragma once

#include <cstddef>
#include <string_view>

// s without the characters at its start for which drop(c) is true.
template <typename Drop> constexpr std::string_view TrimLeftIf(std::string_view s, Drop drop) {
    std::size_t b = 0;
    while (b < s.size() && drop(s[b]))
        ++b;
    return s.substr(b);
}

// s without the characters at its end for which drop(c) is true.
template <typename Drop> constexpr std::string_view TrimRightIf(std::string_view s, Drop drop) {
    std::size_t e = s.size();
    while (e > 0 && drop(s[e - 1]))
        --e;
    return s.substr(0, e);
}

// s without the characters of `chars` at its start, its end, or both.
constexpr std::string_view TrimLeft(std::string_view s, std::string_view chars) {
    return TrimLeftIf(s, [chars](char c) { return chars.find(c) != std::string_view::npos; });
}
constexpr std::string_view TrimRight(std::string_view s, std::string_view chars) {
    return TrimRightIf(s, [chars](char c) { return chars.find(c) != std::string_view::npos; });
}
constexpr std::string_view Trim(std::string_view s, std::string_view chars) {
    return TrimRight(TrimLeft(s, chars), chars);
}
