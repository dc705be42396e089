/*
 * Turns a double into text: the shortest form that reads back as the same value, unless that takes
 * more than 15 significant digits, in which case it is rounded to 15.
 */
#include "channels/real_text.h"

#include <array>
#include <charconv>
#include <string_view>

namespace torvane {
namespace {

constexpr int kSignificantDigits = 15;

// Digits before the exponent, leading zeros (as in "0.00125") not counted.
int SignificantDigits(std::string_view text) {
    int digits = 0;
    bool leading = true;
    for (const char c : text) {
        if (c == 'e')
            break;
        if (c < '0' || c > '9')
            continue;
        // Zeros after the first other digit do count: 1.05 has three digits.
        if (leading && c == '0')
            continue;
        leading = false;
        ++digits;
    }
    return digits;
}

} // namespace

void AppendReal(std::string& out, double value) {
    std::array<char, 32> text{};
    char* const begin = text.data();
    char* const end = begin + text.size();
    auto written = std::to_chars(begin, end, value);
    // 0.1 + 0.2 is 0.30000000000000004, 17 digits, and so comes out as 0.3.
    if (SignificantDigits(std::string_view(begin, written.ptr)) > kSignificantDigits)
        written = std::to_chars(begin, end, value, std::chars_format::general, kSignificantDigits);
    out.append(begin, written.ptr);
}

std::string RealText(double value) {
    std::string text;
    AppendReal(text, value);
    return text;
}

} // namespace torvane
