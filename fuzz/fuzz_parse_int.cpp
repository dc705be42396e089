// Fuzzes the integer conversions: the default never leaks into a valid result, and
// formatted numbers read back to themselves.
#include "channels/conversions.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvane;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Two defaults that differ in every bit: a text that parses gives one answer for both.
    constexpr std::int32_t kDefaultA = 0x5A5A5A5A;
    constexpr std::int32_t kDefaultB = ~kDefaultA;
    const auto parsed = TryParseInt(text);
    const std::int32_t withA = ParseIntOr(text, kDefaultA);
    const std::int32_t withB = ParseIntOr(text, kDefaultB);
    if (parsed) {
        Require(withA == *parsed && withB == *parsed);
        Require(TryParseInt(DecimalText(*parsed)) == parsed);
        Require(TryParseInt("$" + HexUpper(static_cast<std::uint32_t>(*parsed), 8)) == parsed);
    } else {
        Require(withA == kDefaultA && withB == kDefaultB);
    }

    // The input's first bytes as numbers: decimal and hex forms read back exactly.
    std::uint64_t wide = 0;
    std::memcpy(&wide, data, size < sizeof wide ? size : sizeof wide);
    const int width = size > 8 ? data[8] % 20 : 0;
    const auto narrow = static_cast<std::uint32_t>(wide);

    const std::string hex32 = HexUpper(narrow, width);
    Require(hex32.size() >= static_cast<std::size_t>(width < 1 ? 1 : width));
    Require(TryParseInt("$" + hex32) == static_cast<std::int32_t>(narrow));

    const std::string hex64 = HexUpper(wide, width);
    std::uint64_t back = 0;
    const auto hexRead = std::from_chars(hex64.data(), hex64.data() + hex64.size(), back, 16);
    Require(hexRead.ec == std::errc() && hexRead.ptr == hex64.data() + hex64.size() &&
            back == wide);
    Require(hex64.find_first_of("abcdef") == std::string::npos);

    const auto signed32 = static_cast<std::int32_t>(narrow);
    Require(TryParseInt(DecimalText(signed32)) == signed32);
    const auto signed64 = static_cast<std::int64_t>(wide);
    const std::string decimal64 = DecimalText(signed64);
    std::int64_t back64 = 0;
    const auto decRead =
        std::from_chars(decimal64.data(), decimal64.data() + decimal64.size(), back64);
    Require(decRead.ec == std::errc() && back64 == signed64);
    return 0;
}
