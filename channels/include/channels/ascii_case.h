// Letter case folded for the ASCII letters only, as every text rule of the console does it
// (settings keys, port names, number words): every other byte compares exactly, whatever
// the locale.
#pragma once

#include <string_view>

namespace torvane {

constexpr char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

} // namespace torvane
