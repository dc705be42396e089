// Fuzzes ParseReal: refusals carry the exact message; accepted texts agree with the C
// library's correctly rounded strtod, and FixedTwo of the result reads back close by.
#include "channels/conversions.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

bool SameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    std::uint64_t bitsA = 0;
    std::uint64_t bitsB = 0;
    std::memcpy(&bitsA, &a, sizeof a);
    std::memcpy(&bitsB, &b, sizeof b);
    return bitsA == bitsB;
}

// The text without the characters ParseReal trims (codes 0 to 32) at both ends.
std::string Trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvane;
    const std::string text(reinterpret_cast<const char*>(data), size);
    double value = 0;
    try {
        value = ParseReal(text);
    } catch (const EConvertError& error) {
        // what() is a C string, so a text holding a NUL shows only up to it.
        const std::string message = "\"" + text + "\" is an invalid float";
        Require(std::string(error.what()) == message.c_str());
        return 0;
    }

    // Accepted texts hold only the grammar's characters, so strtod reads all of them the same
    // way, except a mantissa without digits ("E5", "."), which we read as zero.
    const std::string body = Trimmed(text);
    const bool hasMantissaDigit = body.find_first_of("0123456789") < body.find_first_of("eE");
    if (hasMantissaDigit || std::isinf(value) || std::isnan(value))
        Require(SameDouble(value, std::strtod(body.c_str(), nullptr)));
    else
        Require(value == 0.0 && std::signbit(value) == (body[0] == '-'));

    // FixedTwo never fails, and its text (when short enough to parse) is within half a cent.
    const std::string fixed = FixedTwo(value);
    Require(!fixed.empty());
    if (std::isfinite(value) && fixed.size() < 256) {
        const double back = ParseReal(fixed);
        Require(std::fabs(back - value) <= 0.005 + std::fabs(value) * 1e-15);
        Require(fixed != "-0.00");
    }

    // The shortest text that round-trips reads back to the very same double.
    char shortest[64];
    const auto written = std::to_chars(shortest, shortest + sizeof shortest, value);
    Require(written.ec == std::errc());
    Require(SameDouble(ParseReal(std::string(shortest, written.ptr)), value));
    return 0;
}
