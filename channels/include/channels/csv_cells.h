// Cells of the comma-separated files the console writes: numbers with '.' as the decimal point
// whatever the regional settings, appended to a row under way.
#pragma once

#include "channels/real_text.h" // AppendReal, the cells' numbers

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

// CSV writers hand their rows on once this much has gathered.
inline constexpr std::size_t kCsvFlushBytes = 64 * 1024;

// Microseconds as seconds with six decimals ("-0.000250", "12.500000"), without a
// floating-point detour.
std::string SecondsText(std::int64_t micros);
void AppendInteger(std::string& out, std::int64_t value);
// A text cell, quoted when it holds a comma, a quote or a line break.
void AppendCsvCell(std::string& out, std::string_view text);

} // namespace torvane
