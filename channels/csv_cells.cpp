/*
 * Turns numbers and text into cells of a CSV row, appending to the caller's string, except for
 * seconds, which come back as a new string.
 */
#include "channels/csv_cells.h"

#include <array>
#include <charconv>

namespace torvane {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

// 32 characters hold any 64-bit integer, which needs 20 at most with its sign.
template <class Number> void AppendChars(std::string& out, Number value) {
    std::array<char, 32> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc{})
        out.append(text.data(), end);
}

} // namespace

std::string SecondsText(std::int64_t micros) {
    std::string text;
    // Split without negating, so the lowest value cannot overflow.
    std::int64_t whole = micros / kMicrosPerSecond;
    std::int64_t part = micros % kMicrosPerSecond;
    // The sign comes from micros because whole may be 0: -500'000 gives "-0.500000".
    if (micros < 0) {
        text.push_back('-');
        whole = -whole;
        part = -part;
    }
    text += std::to_string(whole);
    const std::string fraction = std::to_string(part);
    text.push_back('.');
    // part stays below 1'000'000, so it has at most 6 digits: 42 becomes "000042".
    text.append(6 - fraction.size(), '0');
    text += fraction;
    return text;
}

void AppendInteger(std::string& out, std::int64_t value) {
    AppendChars(out, value);
}

void AppendCsvCell(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        // A quote inside is doubled: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace torvane
