// Number <-> text conversions shared by the wire protocol, the window and the settings file.
// Their rules are exact (byte for byte), so they are ours rather than the standard library's.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace torvane {

// Raised for text that is not a number where a number is required.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads an integer (decimal, or "$"/"x"/"0x" hex, "%" binary, "&" octal); nullopt when the
// text is not one or is out of range.
std::optional<std::int32_t> TryParseInt(std::string_view text);

// Like TryParseInt, but any text that is not a valid integer yields `fallback`.
std::int32_t ParseIntOr(std::string_view text, std::int32_t fallback);

// Upper-case hexadecimal with at least `width` digits; never cut to the width.
std::string HexUpper(std::uint32_t value, int width);
std::string HexUpper(std::uint64_t value, int width);

// Shortest decimal form, as "%d" gives it.
std::string DecimalText(std::int32_t value);
std::string DecimalText(std::int64_t value);

// Digits of hexadecimal text, upper case.
inline constexpr char kHexDigitsUpper[] = "0123456789ABCDEF";

// The comma is the thousands separator unless the caller knows the regional one.
inline constexpr std::string_view kDefaultThousandSeparator = ",";

// Reads a real number with "." as decimal point; nullopt for anything else. A text holding the
// first character of `thousandSeparator` is refused (an empty or "." separator turns that test
// off), so a regional "1,5" is never read as 15.
std::optional<double> TryParseReal(std::string_view text,
                                   std::string_view thousandSeparator = kDefaultThousandSeparator);

// TryParseReal less the infinities and NaN (and numbers past the double's range, which read as
// an infinity): for a setting that scales or is compared with received values, where such a
// number would turn a conversion or a warning off without a word.
std::optional<double>
TryParseFiniteReal(std::string_view text,
                   std::string_view thousandSeparator = kDefaultThousandSeparator);

// The message for a text TryParseReal refuses: "\"<text>\" is an invalid float".
std::string InvalidFloatMessage(std::string_view text);

// Like TryParseReal, but throws EConvertError with InvalidFloatMessage for a refused text.
double ParseReal(std::string_view text,
                 std::string_view thousandSeparator = kDefaultThousandSeparator);

// Fixed notation with two decimals, halfway cases rounded away from zero on the exact
// stored value; never "-0.00".
std::string FixedTwo(double value);

} // namespace torvane
