#include "channels/conversions.h"

#include <cstdio>

namespace torvane {

namespace {
std::string thousandSeparator = ",";
}

std::optional<std::int32_t> TryParseInt(std::string_view) { return std::nullopt; }
std::int32_t ParseIntOr(std::string_view text, std::int32_t fallback) {
    return TryParseInt(text).value_or(fallback);
}
std::string HexUpper(std::uint32_t value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*X", width, static_cast<unsigned>(value));
    return buf;
}
std::string HexUpper(std::uint64_t value, int width) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%0*llX", width, static_cast<unsigned long long>(value));
    return buf;
}
std::string DecimalText(std::int32_t value) { return std::to_string(value); }
std::string DecimalText(std::int64_t value) { return std::to_string(value); }
double ParseReal(std::string_view text) {
    throw EConvertError("\"" + std::string(text) + "\" is an invalid float");
}
std::string FixedTwo(double value) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}
void SetThousandSeparator(std::string_view separator) { thousandSeparator = separator; }
std::string ThousandSeparator() { return thousandSeparator; }

} // namespace torvane
