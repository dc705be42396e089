// Sample traffic for the traffic log tests: numbered lines and runs of battery frames.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::testing {

// "line 0001\n" and so on, numbered from `first`.
inline std::string Lines(int first, int count) {
    std::string text;
    for (int n = first; n < first + count; ++n) {
        char line[24];
        std::snprintf(line, sizeof line, "line %04d\n", n);
        text += line;
    }
    return text;
}

// Battery frames on one line. With no separator, the way a robot may send them, there are no
// spaces, so the line can only wrap inside a "word".
inline std::string Frames(int count, std::string_view separator = "") {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int n = 0; n < count; ++n) {
        if (n > 0)
            text += separator;
        text += "V0000";
        for (int shift = 12; shift >= 0; shift -= 4)
            text += kHexDigits[(n >> shift) & 0xF];
    }
    return text;
}

// `text` cut into chunks of `size` bytes, the last one shorter.
inline std::vector<std::string> Chunked(std::string_view text, std::size_t size) {
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < text.size(); at += size)
        chunks.emplace_back(text.substr(at, size));
    return chunks;
}

} // namespace torvane::testing
