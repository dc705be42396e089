// FixedTwo: two decimals, ties away from zero judged on the exact stored value.
#include "channels/conversions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace torvane {
namespace fixed_two_test {

// Checks the text FixedTwo gives for a double against three sources: tables of fixed inputs, the C
// library's "%.2f" for large magnitudes, and a second rounding routine over 20000 generated
// values. The table tests share one row shape and trace each row's name, so a failure says which
// input broke. All of them hold to one rule: the stored binary value decides the rounding, and the
// minus sign goes when every kept digit is zero. The generator has a fixed seed, so a failing run
// repeats exactly.
struct FixedRow {
    const char* name;
    double value;
    const char* expected;
};

TEST(FixedTwo, FormatAndRounding) {
    // Only values such as 0.125 (1/8) are true ties, because binary stores them exactly; they must
    // give 0.13, where rounding half to even would give 0.12. 2.675 looks like a tie, but its
    // nearest double lies slightly below, so 2.67 is right.
    const std::vector<FixedRow> rows = {
        {"whole number", 12, "12.00"},
        {"leading zero kept", 0.5, "0.50"},
        {"many digits", 1234567.891, "1234567.89"},
        {"carry into the integer", 9.999, "10.00"},
        {"negative", -2.5, "-2.50"},
        {"exact tie away from zero", 0.125, "0.13"},
        {"exact tie away from zero, negative", -0.125, "-0.13"},
        {"exact tie, odd hundredth", 0.375, "0.38"},
        {"stored below 2.675", 2.675, "2.67"},
        {"stored below 1.005", 1.005, "1.00"},
        {"stored above 0.005", 0.005, "0.01"},
        {"stored above 0.005, negative", -0.005, "-0.01"},
        {"stored below 0.995", 0.995, "0.99"},
        {"stored below 0.015", 0.015, "0.01"},
        {"tie at 2^52 scale", 4503599627370495.5, "4503599627370495.50"},
        {"tie just below 2^53", 9007199254740991.0, "9007199254740991.00"},
        {"exact quarter tie", 1.125, "1.13"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FixedTwo(row.value), row.expected);
    }
}

TEST(FixedTwo, NeverMinusZero) {
    const std::vector<FixedRow> rows = {
        {"negative zero", -0.0, "0.00"},
        {"small negative", -0.004, "0.00"},
        {"just above -0.005", -0.0049999, "0.00"},
        {"negative subnormal", -std::numeric_limits<double>::denorm_min(), "0.00"},
        {"tiny negative", -1e-300, "0.00"},
        {"tiny positive", 1e-300, "0.00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FixedTwo(row.value), row.expected);
    }
}

TEST(FixedTwo, NotANumberAndInfinities) {
    const std::vector<FixedRow> rows = {
        {"quiet NaN", std::numeric_limits<double>::quiet_NaN(), "Nan"},
        {"negative NaN", -std::numeric_limits<double>::quiet_NaN(), "Nan"},
        {"positive infinity", std::numeric_limits<double>::infinity(), "+Inf"},
        {"negative infinity", -std::numeric_limits<double>::infinity(), "-Inf"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FixedTwo(row.value), row.expected);
    }
}

// Large magnitudes print every integer digit exactly, as "%.2f" does.
TEST(FixedTwo, LargeValuesKeepEveryDigit) {
    // From 2^53, the smallest magnitude here, every double is a whole number. The decimals are
    // then zero and the tie rule of snprintf cannot differ from FixedTwo's.
    const std::vector<double> values = {
        9007199254740992.0,
        18446744073709551616.0,
        1e22,
        1e23,
        1e100,
        -1e252,
        1e300,
        std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(),
    };
    for (const double value : values) {
        SCOPED_TRACE(value);
        // The longest text is the negative maximum: a sign, 309 digits, the point, two decimals
        // and the terminator, 314 bytes in all.
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.2f", value);
        EXPECT_EQ(FixedTwo(value), expected);
    }
    EXPECT_EQ(FixedTwo(1e22), "10000000000000000000000.00");
}

// Reference built another way: glibc prints the exact expansion with enough decimals (every
// double has at most 1074), and the third decimal then decides, 5 or more rounding up.
std::string ReferenceFixedTwo(double value) {
    static char exact[1500];
    std::snprintf(exact, sizeof exact, "%.1100f", std::fabs(value));
    std::string text(exact);
    const std::size_t point = text.find('.');
    const bool roundUp = text[point + 3] >= '5';
    // Drops the point so that a carry runs through decimals and integer alike. 9.999 keeps "999",
    // the carry turns it into "000", a '1' goes in front, and "1000" is split again as "10.00".
    std::string kept = text.substr(0, point) + text.substr(point + 1, 2);
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0 && kept[i] == '9'; --i)
            kept[i] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i];
    }
    std::string result = kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
    // Tested after rounding: -0.004 keeps "000" and loses its sign, while -0.005 has become "001"
    // and keeps it.
    const bool allZero = kept.find_first_not_of('0') == std::string::npos;
    return (std::signbit(value) && !allZero ? "-" : "") + result;
}

TEST(FixedTwo, AgreesWithExactExpansionOverAllMagnitudes) {
    std::mt19937_64 random(7);
    constexpr int kSamples = 20000;
    for (int i = 0; i < kSamples; ++i) {
        double value = 0;
        switch (i % 3) {
        case 0: // any finite bit pattern
            // Infinities and NaNs are drawn again because the reference needs a decimal point in
            // the printed text.
            do
                value = std::bit_cast<double>(random());
            while (!std::isfinite(value));
            break;
        case 1: // hundredths plus a nudge, close to ties
            // Gives thousandths from -1000.000 to 1000.000. The cast to signed comes before the
            // subtraction, which would otherwise wrap around for draws below 1000000.
            value = static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) /
                    1000.0;
            break;
        default: // exact ties k/8 at growing scales
            // With a shift of 0 the value ends in .125, a true tie; 1 gives .25, 2 gives .5, and
            // from 3 on it is whole. ldexp changes only the exponent, so nothing is rounded here.
            value = std::ldexp(static_cast<double>(random() % 100000) + 0.125,
                               static_cast<int>(random() % 40));
            break;
        }
        ASSERT_EQ(FixedTwo(value), ReferenceFixedTwo(value))
            << "bits " << std::bit_cast<std::uint64_t>(value);
    }
}

} // namespace fixed_two_test
} // namespace torvane
