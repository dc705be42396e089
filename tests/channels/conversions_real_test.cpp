// ParseReal: the accepted grammar, the exact error message, the thousands separator, and
// rounding to the nearest double however many digits the text has.
#include "channels/conversions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace torvane {
namespace conversions_real_test {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// About 4.94e-324. Half of it, about 2.47e-324, is the border between rounding up to this value
// and rounding down to zero.
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();
constexpr double kMaxDouble = std::numeric_limits<double>::max();

class ParseRealTest : public ::testing::Test {};

// Same double, bit for bit (so -0 differs from 0), or both not-a-number.
::testing::AssertionResult SameDouble(double actual, double expected) {
    // The not-a-number test is needed beside the bit comparison because two NaNs may differ in
    // sign or payload bits and still both be right.
    if ((std::isnan(actual) && std::isnan(expected)) ||
        std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected))
        return ::testing::AssertionSuccess();
    // Room for two numbers of at most 24 characters each and 15 characters of fixed text.
    // Seventeen significant digits are enough to tell any two doubles apart, so a one-bit
    // difference shows in the message.
    char text[96];
    std::snprintf(text, sizeof text, "got %.17g, expected %.17g", actual, expected);
    return ::testing::AssertionFailure() << text;
}

struct AcceptRow {
    const char* name;
    std::string text;
    double expected;
};

// Catches the refusal inside the loop, so a text wrongly refused fails its own row with the error
// message and the remaining rows still run.
void ExpectAccepted(const std::vector<AcceptRow>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            EXPECT_TRUE(SameDouble(ParseReal(row.text), row.expected))
                << "text [" << row.text << "]";
        } catch (const EConvertError& error) {
            ADD_FAILURE() << "refused [" << row.text << "]: " << error.what();
        }
    }
}

struct RejectRow {
    const char* name;
    std::string text;
};

// Passing needs the exception and its exact text. The expected message is built from the row's
// text untrimmed, so " x " must appear with its blanks between the quotes.
void ExpectRejected(const std::vector<RejectRow>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            const double value = ParseReal(row.text);
            // Reached only if ParseReal returned instead of throwing; the value it gave goes into
            // the failure message.
            ADD_FAILURE() << "accepted [" << row.text << "] as " << value;
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.what(), "\"" + row.text + "\" is an invalid float");
        }
    }
}

// Blanks and control characters are trimmed at both ends, unlike integer text, where a trailing
// blank is refused. Digits may be missing on either side of the point. An exponent sign without
// digits reads as exponent 0, so "1e+" is 1, though a bare "1e" is refused further down.
TEST_F(ParseRealTest, AcceptsTheDecimalGrammar) {
    ExpectAccepted({
        {"many decimals", "0.003902912621359", 0.003902912621359},
        {"blanks around are trimmed", "  10.0  ", 10.0},
        {"control characters are trimmed", "\t\r\n7\x01\x1f", 7.0},
        {"exponent", "1e3", 1000.0},
        {"upper-case negative exponent", "1E-3", 0.001},
        {"no integer digits", ".5", 0.5},
        {"no fraction digits", "5.", 5.0},
        {"signed, no integer digits", "-.5", -0.5},
        {"plus sign", "+2.25", 2.25},
        {"exponent sign without digits reads 0", "1e+", 1.0},
        {"minus exponent sign without digits reads 0", "1e-", 1.0},
        {"exponent with leading zeros", "1e000000000000000000000000000000002", 100.0},
        {"integer leading zeros", "0000000000000000000000000001.5", 1.5},
        {"fraction and exponent", "12.5e-1", 1.25},
    });
}

// A mantissa without digits counts as zero as long as a point or a complete exponent is there:
// "E5" is 0 times 10^5. The sign survives, and SameDouble sees it because it compares bits; with
// == a lost minus would go unnoticed.
TEST_F(ParseRealTest, ZerosWithoutMantissaDigitsAndSignedZero) {
    ExpectAccepted({
        {"lone point", ".", 0.0},
        {"sign and point", "-.", -0.0},
        {"exponent only", "E5", 0.0},
        {"lower-case exponent only", "e5", 0.0},
        {"signed exponent only", "-E5", -0.0},
        {"plain zero", "0", 0.0},
        {"negative zero", "-0", -0.0},
        {"negative zero with decimals", "-0.000e7", -0.0},
    });
}

// The words match in any letter case and may carry blanks around them, and inf may carry a sign.
// The word has to be the whole trimmed text: "in", "nanx" and "Infinity" are in the refused rows.
TEST_F(ParseRealTest, InfinityAndNotANumberWords) {
    ExpectAccepted({
        {"inf lower", "inf", kInf},
        {"INF with minus", "-INF", -kInf},
        {"mixed case with plus", "+iNf", kInf},
        {"nan lower", "nan", kNan},
        {"NaN mixed", "NaN", kNan},
        {"word trimmed", " Inf ", kInf},
    });
}

// Past the double's range the parse gives an infinity (never an error); below the smallest
// subnormal it gives a zero of the sign.
TEST_F(ParseRealTest, RangeEnds) {
    // Range is judged on digits and exponent together. "0." with 200 zeros and "15e+200" is 0.15
    // times 10^-200 times 10^200, so 0.15, although the exponent alone looks huge. The 29-digit
    // exponent fits no 64-bit integer and must still end as infinity, not wrap to some other
    // power. 3e-324 lies above half the smallest subnormal and rounds up to it; 2e-324 lies below
    // and becomes zero.
    ExpectAccepted({
        {"far beyond range", "1e99999", kInf},
        {"far beyond range, negative", "-1e99999", -kInf},
        {"far below range", "1e-99999", 0.0},
        {"far below range, negative", "-1e-99999", -0.0},
        {"exponent past any integer type", "1e99999999999999999999999999999", kInf},
        {"beyond double, within the extended range", "1e400", kInf},
        {"just beyond the largest double", "1.7976931348623159e308", kInf},
        {"largest double", "1.7976931348623157e308", kMaxDouble},
        {"smallest subnormal", "4.9406564584124654e-324", kMinSubnormal},
        {"rounds up to the smallest subnormal", "3e-324", kMinSubnormal},
        {"rounds down to zero", "2e-324", 0.0},
        {"many zeros then digits", "0." + std::string(200, '0') + "15e+200", 0.15},
        {"digits far past the point", std::string(200, '0') + "15e-2", 0.15},
    });
}

// Several of these are near misses of accepted texts: "1e" lacks the sign that lets "1e+" through,
// and "$10" and "0x10" are numbers for ParseIntOr but not here.
TEST_F(ParseRealTest, RefusesWithTheTextAsPassed) {
    ExpectRejected({
        {"empty", ""},
        {"blanks", "   "},
        {"lone minus", "-"},
        {"lone plus", "+"},
        {"minus then blank", "- 1"},
        {"two signs", "+-1"},
        {"exponent letter at the end", "1e"},
        {"exponent letter alone", "e"},
        {"trailing letter after exponent", "1e5x"},
        {"two points", "1.2.3"},
        {"inner blank", "1 000"},
        {"blank inside exponent", "1e 5"},
        {"two exponent signs", "1e+-5"},
        {"point in exponent", "1e5."},
        {"dollar hex", "$10"},
        {"0x hex", "0x10"},
        {"Infinity is not a word we read", "Infinity"},
        {"truncated word", "in"},
        {"word with tail", "nanx"},
        {"suffix letter", "1d"},
        {"comma decimal", "1,5"},
        {"grouped thousands", "1,000.0"},
        {"message keeps the untrimmed text", " x "},
    });
}

TEST_F(ParseRealTest, LengthLimitAppliesToTheTrimmedText) {
    // A one and 254 zeros, so exactly 10^254. That is well inside the double's range, as is the
    // 256-digit text below, so only the length can cause the refusal.
    const std::string digits255 = "1" + std::string(254, '0');
    // The second text is 261 characters as passed and still accepted, because the six blanks are
    // trimmed before counting.
    ExpectAccepted({{"255 characters", digits255, 1e254},
                    {"blanks do not count", "   " + digits255 + "   ", 1e254}});
    ExpectRejected({{"256 characters", digits255 + "0"}});
}

// The separator is looked for before trimming: with a blank as separator " 10.0 " is refused,
// though its blanks would otherwise be dropped. Only the first character of the separator counts.
// A point or an empty separator turns the search off, but a comma still fails because the grammar
// has no place for it.
TEST_F(ParseRealTest, ThousandSeparatorTestsTheRawText) {
    struct Row {
        const char* name;
        std::string separator;
        std::string text;
        bool accepted;
    };
    const std::vector<Row> rows = {
        {"default comma refuses a comma", ",", "1,5", false},
        {"apostrophe refuses grouping", "'", "1'000", false},
        {"apostrophe leaves plain numbers", "'", "1.5", true},
        {"first character counts", "'x", "1'0", false},
        {"blank separator refuses trimmed blanks", " ", " 10.0 ", false},
        {"blank separator, no blanks", " ", "10.0", true},
        {"point turns the test off", ".", "1.5", true},
        {"empty turns the test off", "", " 10.0 ", true},
        {"off still refuses a comma by grammar", "", "1,5", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TryParseReal(row.text, row.separator).has_value(), row.accepted);
    }
    EXPECT_FALSE(TryParseReal("1,5").has_value()) << "the comma is the default separator";
}

// The throwing form and the non-throwing one agree, and the refusal names the text as passed.
TEST_F(ParseRealTest, TryParseRealAgreesWithParseReal) {
    // The list mixes accepted and refused texts, so both the try branch and the catch branch below
    // are exercised.
    for (const std::string text : {"1.5", " -2e3 ", "inf", "1,5", "", "abc", "1.5x"}) {
        SCOPED_TRACE(text);
        const std::optional<double> tried = TryParseReal(text);
        try {
            const double parsed = ParseReal(text);
            // Has to stop the test on failure, since the next line dereferences the optional.
            ASSERT_TRUE(tried.has_value());
            EXPECT_TRUE(SameDouble(*tried, parsed));
        } catch (const EConvertError& error) {
            EXPECT_FALSE(tried.has_value());
            // Ties InvalidFloatMessage to what ParseReal throws, so code that builds the message
            // itself reports the same words.
            EXPECT_EQ(error.what(), InvalidFloatMessage(text));
        }
    }
}

// A setting that scales or is compared with values takes finite numbers only; every other text
// reads as TryParseReal reads it.
TEST_F(ParseRealTest, TryParseFiniteRealRefusesInfinitiesAndNan) {
    // The last two texts are ordinary numbers that overflow to infinity, so the check has to look
    // at the parsed value and not just at the words inf and nan.
    for (const std::string text :
         {"inf", "-INF", "+inf", "nan", "NaN", " nan ", "1e999", "-1e400"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(TryParseFiniteReal(text).has_value());
    }
    // "1e-400" belongs here because underflow gives zero, which is finite. The last two are
    // refused by both functions.
    for (const std::string text : {"0.0039", " -2e3 ", "0", "1e308", "1e-400", "1,5", "abc"}) {
        SCOPED_TRACE(text);
        const std::optional<double> finite = TryParseFiniteReal(text);
        const std::optional<double> any = TryParseReal(text);
        // Once both are known to agree, testing finite alone is enough to dereference both below.
        ASSERT_EQ(finite.has_value(), any.has_value());
        if (finite) {
            EXPECT_TRUE(SameDouble(*finite, *any));
        }
    }
}

// Halfway cases need every digit: the first 28 set the value, the rest break the tie.
// 1 + 2^-53 lies exactly between 1 and the next double; written out it has 54 digits.
TEST_F(ParseRealTest, LaterDigitsDecideRounding) {
    const std::string half = "1.00000000000000011102230246251565404236316680908203125";
    // The neighbour of 1.0, which is 1 + 2^-52. Its last mantissa bit is odd and that of 1.0 is
    // even, so an exact tie between them goes down to 1.0.
    const double next = std::nextafter(1.0, 2.0);
    // Each row nudges the tie. A 1 placed 150 zeros further out tips it up; replacing the final 5
    // by 49999999999 tips it down. The shifted row drops the point and writes 0.01...1e2, the same
    // value with one more digit. The last row is 1 + 3 * 2^-53, halfway between an odd and an even
    // neighbour, and here the even one is the upper.
    ExpectAccepted({
        {"exact tie goes to even", half, 1.0},
        {"tie plus a digit far out rounds up", half + std::string(150, '0') + "1", next},
        {"tie minus a little rounds down", half.substr(0, half.size() - 1) + "49999999999", 1.0},
        {"tie with an exponent shift", "0.0" + half.substr(0, 1) + half.substr(2) + "1e2", next},
        {"odd tie goes to even, upwards", "1.00000000000000033306690738754696212708950042724609375",
         std::nextafter(next, 2.0)},
    });
}

// glibc's strtod rounds exactly; random texts with up to 40 digits and wide exponents must
// give the same double.
TEST_F(ParseRealTest, AgreesWithCorrectlyRoundedStrtod) {
    // A fixed seed, so a failing run can be repeated with the same texts.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> digitCount(1, 40);
    std::uniform_int_distribution<int> digit(0, 9);
    // Wide enough to cross both ends of the double's range, so infinities, subnormals and zeros
    // are compared too.
    std::uniform_int_distribution<int> exponent(-340, 320);
    constexpr int kSamples = 20000;
    for (int i = 0; i < kSamples; ++i) {
        std::string text;
        const int count = digitCount(random);
        // Equal to count means the loop never reaches it and the text has no point; 0 puts the
        // point in front of the first digit.
        const int point = std::uniform_int_distribution<int>(0, count)(random);
        for (int d = 0; d < count; ++d) {
            if (d == point)
                text += '.';
            text += static_cast<char>('0' + digit(random));
        }
        text += 'e' + std::to_string(exponent(random));
        const double expected = std::strtod(text.c_str(), nullptr);
        // Stops at the first mismatch and prints the text, which can then be added as a fixed row.
        ASSERT_TRUE(SameDouble(ParseReal(text), expected)) << text;
    }
}

} // namespace conversions_real_test
} // namespace torvane
