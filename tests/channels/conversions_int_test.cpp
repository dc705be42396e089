// Integer conversions: ParseIntOr / TryParseInt, HexUpper and DecimalText, byte for byte.
#include "channels/conversions.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace torvane {
namespace conversions_int_test {

// Ends of the 32-bit range. RangeCeilings expects them as results, and the decimal text test uses
// them to decide which values may also be passed as 32-bit arguments.
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

struct IntRow {
    const char* name;
    // A std::string and not a character pointer, so that a row can hold a NUL in the middle of its
    // text.
    std::string text;
    std::optional<std::int32_t> expected; // nullopt: not an integer, the default comes back
};

// Two defaults that no row yields, so a default result is never mistaken for a value.
constexpr std::int32_t kDefaultA = 777;
constexpr std::int32_t kDefaultB = -778;

// Runs each row through both functions, so they cannot drift apart on what counts as an integer.
// The second default shows that the argument itself comes back: a refusal that returned a fixed
// 777 would pass the first ParseIntOr check and fail the other.
void ExpectIntRows(const std::vector<IntRow>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares optional with optional, so a refusal and a parsed 0 stay distinct: "-0" must
        // hold 0, while "" must hold nothing.
        EXPECT_EQ(TryParseInt(row.text), row.expected) << "text [" << row.text << "]";
        EXPECT_EQ(ParseIntOr(row.text, kDefaultA), row.expected.value_or(kDefaultA));
        EXPECT_EQ(ParseIntOr(row.text, kDefaultB), row.expected.value_or(kDefaultB));
    }
}

// Spaces and tabs are skipped only in front, before the sign; after the number nothing may follow.
// The NUL row splits its literal because "\02" would be read as one octal escape, and it passes
// the length 3 because the pointer constructor would stop at the NUL and leave a valid "4".
TEST(ParseIntOr, DecimalTextAndBlanks) {
    ExpectIntRows({
        {"plain", "42", 42},
        {"leading blank skipped", " 42", 42},
        {"leading tab skipped", "\t 42", 42},
        {"trailing blank refused", "42 ", std::nullopt},
        {"leading line feed is no blank", "\n42", std::nullopt},
        {"plus sign", "+7", 7},
        {"leading zeros", "007", 7},
        {"minus zero", "-0", 0},
        {"lone zero", "0", 0},
        {"zeros keep the last one", "000", 0},
        {"blank after sign refused", "- 5", std::nullopt},
        {"blank before sign allowed", "  -5", -5},
        {"second sign refused", "+-1", std::nullopt},
        {"decimal point refused", "1.5", std::nullopt},
        {"exponent refused", "1e3", std::nullopt},
        {"trailing letters refused", "12abc", std::nullopt},
        {"hex letters need a prefix", "ff", std::nullopt},
        {"embedded NUL refused",
         std::string("4\0"
                     "2",
                     3),
         std::nullopt},
    });
}

// None of these texts has a digit left once blanks, sign and prefix are taken off, and that must
// be a refusal, not 0. In "0x" the zero belongs to the prefix and does not count as a digit.
TEST(ParseIntOr, EmptyShapesGiveTheDefault) {
    ExpectIntRows({
        {"empty", "", std::nullopt},
        {"blanks", "  \t ", std::nullopt},
        {"lone minus", "-", std::nullopt},
        {"lone plus", "+", std::nullopt},
        {"lone dollar", "$", std::nullopt},
        {"lone 0x", "0x", std::nullopt},
        {"lone x", "x", std::nullopt},
        {"lone percent", "%", std::nullopt},
        {"lone ampersand", "&", std::nullopt},
        {"sign then prefix only", "-$", std::nullopt},
    });
}

// $, 0x and x mean base 16, % base 2 and & base 8, so $1F is 16 + 15 = 31 and &17 is 8 + 7 = 15.
// The sign stands before the prefix: -$10 is -16, while $-10 is refused. Only a single zero forms
// a prefix with x, so 00x10 stops at a stray letter.
TEST(ParseIntOr, BasePrefixes) {
    ExpectIntRows({
        {"dollar upper digits", "$1F", 31},
        {"dollar lower digits", "$1f", 31},
        {"0x", "0x1F", 31},
        {"0X", "0X1f", 31},
        {"x", "x1F", 31},
        {"X", "X1F", 31},
        {"binary", "%101", 5},
        {"binary digit 2 refused", "%102", std::nullopt},
        {"octal", "&17", 15},
        {"octal digit 8 refused", "&8", std::nullopt},
        {"sign before prefix", "-$10", -16},
        {"sign after prefix refused", "$-10", std::nullopt},
        {"sign after 0x refused", "0x-1", std::nullopt},
        {"two prefixes refused", "$0x10", std::nullopt},
        {"zeros before x are no prefix", "00x10", std::nullopt},
        {"hex zeros keep the last one", "$0000", 0},
        {"hex non-digit refused", "$1G", std::nullopt},
        {"zero alone after prefix", "0x0", 0},
    });
}

// Decimal text has to fit the signed range, but a prefixed number may fill all 32 bits and is then
// read as a signed pattern. $FFFFFFD6 is 4294967254, and taking off 2^32 gives -42. A minus sign
// applies after that step, so -$FFFFFFFF is -(-1) = 1. Significant bits count, not digits: leading
// zeros are free, and a 33rd bit is refused.
TEST(ParseIntOr, RangeCeilings) {
    // Parentheses matter here: braces would build a two-character string from the codes 32 and
    // '1'.
    const std::string ones32(32, '1');
    ExpectIntRows({
        {"largest positive decimal", "2147483647", kInt32Max},
        {"smallest negative decimal", "-2147483648", kInt32Min},
        {"decimal just above", "2147483648", std::nullopt},
        {"decimal just below", "-2147483649", std::nullopt},
        {"unsigned maximum in decimal refused", "4294967295", std::nullopt},
        {"hex all ones is -1", "$FFFFFFFF", -1},
        {"hex sign bit", "$80000000", kInt32Min},
        {"negated hex all ones wraps to 1", "-$FFFFFFFF", 1},
        {"hex 33 bits refused", "$100000000", std::nullopt},
        {"hex leading zeros do not count", "$00000000000000FFFFFFFF", -1},
        {"binary 32 ones", "%" + ones32, -1},
        {"binary 33 ones refused", "%1" + ones32, std::nullopt},
        {"octal maximum", "&37777777777", -1},
        {"octal past 32 bits refused", "&40000000000", std::nullopt},
        {"huge decimal refused, no wrap", "99999999999999999999", std::nullopt},
        {"frame value 42", "$0000002A", 42},
        {"frame value -42", "$FFFFFFD6", -42},
    });
}

// The limit counts the raw text, blanks included: 253 blanks plus "42" makes 255 characters and
// passes, one blank more is refused. ParseReal differs, since it measures the text after trimming.
TEST(ParseIntOr, LengthLimitComesBeforeEverything) {
    ExpectIntRows({
        {"255 zero digits read as zero", std::string(255, '0'), 0},
        {"256 zero digits refused though zero", std::string(256, '0'), std::nullopt},
        {"255 characters with blanks", std::string(253, ' ') + "42", 42},
        {"256 characters with blanks refused", std::string(254, ' ') + "42", std::nullopt},
    });
}

struct HexRow {
    const char* name;
    // Held in 64 bits for both forms; rows with wide unset are narrowed to 32 bits just before the
    // call.
    std::uint64_t value;
    int width;
    bool wide; // the 64-bit form
    const char* expected;
};

// The width only adds zeros on the left, so 0x123 at width 2 stays "123". Zero and negative widths
// act as 1, which is why the value 0 still prints one digit instead of an empty text.
TEST(HexUpper, WidthIsAMinimumNeverACut) {
    const std::vector<HexRow> rows = {
        {"zero, eight digits", 0, 8, false, "00000000"},
        {"byte", 255, 2, false, "FF"},
        {"fill with zero", 10, 2, false, "0A"},
        {"four digits", 0xABC, 4, false, "0ABC"},
        {"never cut to width", 0x123, 2, false, "123"},
        {"largest 32-bit value", 0xFFFFFFFFu, 8, false, "FFFFFFFF"},
        {"negative 32-bit value, width 2", static_cast<std::uint32_t>(-1), 2, false, "FFFFFFFF"},
        {"width 0 counts as 1", 0, 0, false, "0"},
        {"width 0 with a value", 0x5, 0, false, "5"},
        {"negative width counts as 1", 0, -4, false, "0"},
        {"wide fill", 0xABC, 10, false, "0000000ABC"},
        {"64-bit zero-extended value", 0xFFFFFFFFu, 8, true, "FFFFFFFF"},
        {"64-bit largest value", std::numeric_limits<std::uint64_t>::max(), 8, true,
         "FFFFFFFFFFFFFFFF"},
        {"64-bit above 32 bits", 0x123456789ull, 2, true, "123456789"},
        {"64-bit width 0", 0, 0, true, "0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The argument type picks the form under test: the value as stored goes to the 64-bit one,
        // the cast value to the 32-bit one.
        const std::string text = row.wide
                                     ? HexUpper(row.value, row.width)
                                     : HexUpper(static_cast<std::uint32_t>(row.value), row.width);
        EXPECT_EQ(text, row.expected);
    }
}

// Takes snprintf as the reference. The values cover zero, both signs, trailing zeros and the ends
// of both integer widths.
TEST(DecimalText, MatchesPercentD) {
    const std::vector<std::int64_t> values = {
        0,
        5,
        -5,
        10,
        -10,
        1500,
        kInt32Max,
        kInt32Min,
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::int64_t>::min(),
    };
    for (const auto value : values) {
        SCOPED_TRACE(value);
        // The longest text is the 64-bit minimum, 20 characters with its sign, plus the closing
        // NUL.
        char expected[32];
        std::snprintf(expected, sizeof expected, "%" PRId64, value);
        EXPECT_EQ(DecimalText(value), expected);
        // Only values that fit are tried as 32-bit arguments too; for others the cast would change
        // the number and the two texts would differ.
        if (value >= kInt32Min && value <= kInt32Max) {
            std::snprintf(expected, sizeof expected, "%d", static_cast<int>(value));
            EXPECT_EQ(DecimalText(static_cast<std::int32_t>(value)), expected);
        }
    }
    // Checked against a literal as well, independent of snprintf. This value has no positive
    // counterpart in 32 bits, so printing it by negating first would overflow.
    EXPECT_EQ(DecimalText(std::int32_t{kInt32Min}), "-2147483648");
}

} // namespace conversions_int_test
} // namespace torvane
