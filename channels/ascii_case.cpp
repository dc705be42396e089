/*
 * Compares text character by character after passing both sides through AsciiLower; the prefix
 * test checks lengths first, so too short a text simply fails.
 */
#include "channels/ascii_case.h"

#include <algorithm>

namespace torvane {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

} // namespace torvane
