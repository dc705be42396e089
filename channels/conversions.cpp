// Number <-> text conversions with byte-exact rules (see conversions.h for the contract).
#include "channels/conversions.h"

#include "channels/ascii_case.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

namespace torvane {

namespace {

// Texts this long are refused outright by both parsers.
constexpr std::size_t kMaxNumberTextLength = 256;

constexpr std::uint64_t kCeilingDecimalPositive = 2147483647u;
constexpr std::uint64_t kCeilingDecimalNegative = 2147483648u;
constexpr std::uint64_t kCeilingUnsigned32 = 4294967295u;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Value of c as a digit in bases up to 16, or 16 when it is no such digit.
unsigned DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    return 16;
}

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

template <class Unsigned> std::string HexUpperOf(Unsigned value, int width) {
    // A width of 0 (or less) still writes one digit.
    const std::size_t minDigits = width < 1 ? 1 : static_cast<std::size_t>(width);
    std::size_t digits = 1;
    for (Unsigned rest = value >> 4; rest != 0; rest >>= 4)
        ++digits;
    std::string text(std::max(minDigits, digits), '0');
    for (auto it = text.rbegin(); value != 0; ++it, value >>= 4)
        *it = kHexDigitsUpper[value & 0xF];
    return text;
}

template <class Signed> std::string DecimalTextOf(Signed value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// --- ParseReal -----------------------------------------------------------------------

// Decimal exponents past these bounds are infinity or zero whatever the digits (at most
// 255 of them), so the exponent is clamped there before it can overflow.
constexpr long kExponentClamp = 100000;

// The syntactic parts of a real-number text after sign handling.
struct RealParts {
    std::string_view integerDigits;
    std::string_view fractionDigits;
    long exponent = 0;
};

// Reads digits [. digits] [E [sign] digits]; false when anything else remains.
bool SplitReal(std::string_view text, RealParts& parts) {
    std::size_t pos = 0;
    auto takeDigits = [&] {
        const std::size_t start = pos;
        while (pos < text.size() && IsDecimalDigit(text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    };
    parts.integerDigits = takeDigits();
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        parts.fractionDigits = takeDigits();
    }
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        if (pos == text.size())
            return false; // "1e" has nothing after the exponent letter
        bool negative = false;
        if (text[pos] == '+' || text[pos] == '-')
            negative = text[pos++] == '-';
        // A sign without digits reads as exponent 0: "1e+" is 1.
        long exponent = 0;
        for (char c : takeDigits())
            exponent = std::min(exponent * 10 + (c - '0'), kExponentClamp);
        parts.exponent = negative ? -exponent : exponent;
    }
    return pos == text.size();
}

// Rounds the decimal number to the nearest double. All significant digits go to
// std::from_chars, which rounds correctly (ties to even) however many digits there are,
// so the first 28 digits carry the value and later ones still decide the rounding. Texts
// past the double's range (including the gap up to the extended type's 1.2e4932) give an
// infinity rather than an error; those below the smallest subnormal give zero.
double NearestDouble(const RealParts& parts, bool negative) {
    std::string digits;
    digits.reserve(parts.integerDigits.size() + parts.fractionDigits.size());
    digits.append(parts.integerDigits).append(parts.fractionDigits);
    const std::size_t firstSignificant = std::min(digits.find_first_not_of('0'), digits.size());
    const double zero = negative ? -0.0 : 0.0;
    if (firstSignificant == digits.size())
        return zero; // only zeros, or no mantissa digits at all ("E5", ".")

    // Value = 0.<significant digits> * 10^scale; the normalised copy is "0.ddd...e<scale>".
    const long integerLength = static_cast<long>(parts.integerDigits.size());
    const long scale = integerLength - static_cast<long>(firstSignificant) + parts.exponent;
    constexpr long kBeyondAnyDouble = 400;
    if (scale > kBeyondAnyDouble)
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (scale < -kBeyondAnyDouble)
        return zero;

    std::string normalised = "0.";
    normalised.append(digits, firstSignificant);
    normalised += 'e';
    normalised += std::to_string(scale);

    double value = 0.0;
    const auto result =
        std::from_chars(normalised.data(), normalised.data() + normalised.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        value = scale > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

// --- FixedTwo ------------------------------------------------------------------------

// Exact decimal digits of the integer mantissa * 2^exponent (exponent >= 0).
std::string ExactIntegerDigits(std::uint64_t mantissa, int exponent) {
    constexpr std::uint32_t kLimbBase = 1000000000; // nine decimal digits per limb
    constexpr int kMaxShift = 29;                   // 2^29 * 1e9 still fits 64 bits
    std::vector<std::uint32_t> limbs;               // little-endian, base kLimbBase
    for (; mantissa != 0; mantissa /= kLimbBase)
        limbs.push_back(static_cast<std::uint32_t>(mantissa % kLimbBase));
    if (limbs.empty())
        limbs.push_back(0);
    while (exponent > 0) {
        const int shift = std::min(exponent, kMaxShift);
        std::uint64_t carry = 0;
        for (auto& limb : limbs) {
            const std::uint64_t product = (std::uint64_t{limb} << shift) + carry;
            limb = static_cast<std::uint32_t>(product % kLimbBase);
            carry = product / kLimbBase;
        }
        for (; carry != 0; carry /= kLimbBase)
            limbs.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
        exponent -= shift;
    }
    std::string text = std::to_string(limbs.back());
    for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
        const std::string part = std::to_string(*it);
        text.append(9 - part.size(), '0').append(part);
    }
    return text;
}

} // namespace

std::optional<std::int32_t> TryParseInt(std::string_view text) {
    if (text.size() >= kMaxNumberTextLength)
        return std::nullopt;
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';

    unsigned base = 10;
    if (pos < text.size()) {
        const char c = text[pos];
        if (c == '$' || c == 'x' || c == 'X') {
            base = 16;
            ++pos;
        } else if (c == '%') {
            base = 2;
            ++pos;
        } else if (c == '&') {
            base = 8;
            ++pos;
        } else if (c == '0' && pos + 1 < text.size() &&
                   (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
            base = 16;
            pos += 2;
        }
    }
    // Leading zeros go, but the last character always stays to be read as a digit.
    while (pos + 1 < text.size() && text[pos] == '0')
        ++pos;
    if (pos == text.size())
        return std::nullopt;

    const std::uint64_t ceiling = base != 10 ? kCeilingUnsigned32
                                  : negative ? kCeilingDecimalNegative
                                             : kCeilingDecimalPositive;
    std::uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const unsigned digit = DigitValue(text[pos]);
        if (digit >= base)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > ceiling)
            return std::nullopt;
    }
    auto bits = static_cast<std::uint32_t>(magnitude);
    if (negative)
        bits = 0u - bits; // modulo 2^32, so -$FFFFFFFF is 1
    return static_cast<std::int32_t>(bits);
}

std::int32_t ParseIntOr(std::string_view text, std::int32_t fallback) {
    return TryParseInt(text).value_or(fallback);
}

std::string HexUpper(std::uint32_t value, int width) {
    return HexUpperOf(value, width);
}

std::string HexUpper(std::uint64_t value, int width) {
    return HexUpperOf(value, width);
}

std::string DecimalText(std::int32_t value) {
    return DecimalTextOf(value);
}

std::string DecimalText(std::int64_t value) {
    return DecimalTextOf(value);
}

std::optional<double> TryParseReal(std::string_view text, std::string_view thousandSeparator) {
    if (!thousandSeparator.empty() && thousandSeparator.front() != '.' &&
        text.find(thousandSeparator.front()) != std::string_view::npos)
        return std::nullopt;

    auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::string_view body = text;
    while (!body.empty() && isTrimmed(body.front()))
        body.remove_prefix(1);
    while (!body.empty() && isTrimmed(body.back()))
        body.remove_suffix(1);
    if (body.empty() || body.size() >= kMaxNumberTextLength)
        return std::nullopt;

    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
        if (body.empty())
            return std::nullopt;
    }

    const char first = body.front();
    if (!IsDecimalDigit(first) && first != '.' && first != 'E' && first != 'e') {
        if (EqualsIgnoringAsciiCase(body, "inf"))
            return negative ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
        if (EqualsIgnoringAsciiCase(body, "nan"))
            return std::numeric_limits<double>::quiet_NaN();
        return std::nullopt;
    }

    RealParts parts;
    if (!SplitReal(body, parts))
        return std::nullopt;
    return NearestDouble(parts, negative);
}

std::optional<double> TryParseFiniteReal(std::string_view text,
                                         std::string_view thousandSeparator) {
    const std::optional<double> value = TryParseReal(text, thousandSeparator);
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::string InvalidFloatMessage(std::string_view text) {
    std::string message;
    message.reserve(text.size() + 24);
    message += '"';
    message += text;
    message += "\" is an invalid float";
    return message;
}

double ParseReal(std::string_view text, std::string_view thousandSeparator) {
    const std::optional<double> value = TryParseReal(text, thousandSeparator);
    if (!value)
        throw EConvertError(InvalidFloatMessage(text));
    return *value;
}

std::string FixedTwo(double value) {
    if (std::isnan(value))
        return "Nan";
    if (std::isinf(value))
        return value < 0 ? "-Inf" : "+Inf";

    // value = mantissa * 2^exponent exactly.
    constexpr int kMantissaBits = 52;
    constexpr int kExponentBias = 1075; // 1023 + the 52 fraction bits
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto biasedExponent = static_cast<int>((bits >> kMantissaBits) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << kMantissaBits) - 1);
    int exponent = 1 - kExponentBias; // subnormal
    if (biasedExponent != 0) {
        mantissa |= std::uint64_t{1} << kMantissaBits;
        exponent = biasedExponent - kExponentBias;
    }

    // A whole number, possibly far beyond 64 bits. Every digit is written even where the
    // text passes 255 characters (from about 1e252), as "%.2f" writes it.
    if (exponent >= 0)
        return (negative ? "-" : "") + ExactIntegerDigits(mantissa, exponent) + ".00";

    // Below 2^-60 * 2^53 the value is under 0.005 and reads 0.00; above it the fraction has
    // at most 60 bits, so ten times it still fits 64 bits for exact digit extraction.
    const int fractionBits = -exponent;
    constexpr int kMaxFractionBits = 60;
    std::uint64_t thousandths = 0;
    if (fractionBits <= kMaxFractionBits) {
        const std::uint64_t mask = (std::uint64_t{1} << fractionBits) - 1;
        std::uint64_t fraction = mantissa & mask;
        thousandths = mantissa >> fractionBits;
        for (int digit = 0; digit < 3; ++digit) {
            fraction *= 10;
            thousandths = thousandths * 10 + (fraction >> fractionBits);
            fraction &= mask;
        }
    }
    // The third decimal (truncated, exact) decides: 5 or more is either a tie, rounded away
    // from zero, or above the tie.
    const std::uint64_t cents = thousandths / 10 + (thousandths % 10 >= 5 ? 1 : 0);
    const std::uint64_t whole = cents / 100;
    const auto hundredths = static_cast<unsigned>(cents % 100);
    std::string text = (negative && cents != 0) ? "-" : "";
    text += std::to_string(whole);
    text += '.';
    text += static_cast<char>('0' + hundredths / 10);
    text += static_cast<char>('0' + hundredths % 10);
    return text;
}

} // namespace torvane
