// Port names and device paths as boxes and captions show them. A settings file may name a
// port with any text; one of some kilobytes would make a box as wide as the screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest name shown whole, in characters (a path component's limit on Linux).
constexpr std::size_t ShownNameMaxChars = 255;

// name itself, byte for byte, up to ShownNameMaxChars characters; a longer one keeps its start
// and its end around "…" in the middle, ShownNameMaxChars characters in all. Characters are
// UTF-8 sequences, never cut; a byte that starts none counts as one.
std::string ShownPortName(std::string_view name);
