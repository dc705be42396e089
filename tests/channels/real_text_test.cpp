// The text every stream and export writes for a computed value: exact and shortest where
// fifteen digits suffice, cut to fifteen where the value carries binary noise.
#include "channels/real_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace torvane {
namespace real_text_test {

TEST(RealText, Table) {
    struct Row {
        const char* name;
        double value;
        const char* text;
    };
    const Row rows[] = {
        {"a scale of 0.1", 289 * 0.1, "28.9"},
        {"a sum with noise", 0.1 + 0.2, "0.3"},
        {"a battery's scale and offset", 3182 * 0.00488 - 0.2, "15.32816"},
        {"whole", -1500, "-1500"},
        {"zero", 0.0, "0"},
        {"negative zero keeps its sign", -0.0, "-0"},
        {"exact and short", 12.25, "12.25"},
        {"a third: fifteen digits", 1.0 / 3.0, "0.333333333333333"},
        {"leading zeros are no digits", 0.001 / 3.0, "0.000333333333333333"},
        {"fifteen digits exactly stay", 123456789.012345, "123456789.012345"},
        {"sixteen are cut", 1234567890.123456, "1234567890.12346"},
        {"large", 1e300, "1e+300"},
        {"small", -2.5e-7, "-2.5e-07"},
        {"large with noise", 1e22 / 3.0, "3.33333333333333e+21"},
        {"the smallest double", std::numeric_limits<double>::denorm_min(), "5e-324"},
        {"the largest double", std::numeric_limits<double>::max(), "1.79769313486232e+308"},
        {"infinity", std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RealText(row.value), row.text) << row.name;
}

TEST(RealText, AppendsToWhatIsThere) {
    std::string text = "x=";
    AppendReal(text, 28.900000000000002);
    EXPECT_EQ(text, "x=28.9");
}

// Read back, every text is the value to fifteen significant digits, and a value whose shortest
// exact text is that short comes back unchanged.
TEST(RealText, ReadsBackWithinFifteenDigits) {
    std::mt19937_64 random(20261218);
    std::uniform_int_distribution<std::int32_t> raw(-2'000'000, 2'000'000);
    const double scales[] = {0.1, 0.01, 0.005, 0.00488, 1.0 / 3.0, 2.5, 1e-6};
    for (int i = 0; i < 20000; ++i) {
        const double value = raw(random) * scales[i % std::size(scales)];
        const std::string text = RealText(value);
        double back = 0;
        const auto read = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(read.ec, std::errc{}) << text;
        ASSERT_EQ(read.ptr, text.data() + text.size()) << text;
        ASSERT_LE(std::abs(back - value), std::abs(value) * 1e-14) << text;
        char shortest[32];
        const auto exact = std::to_chars(shortest, shortest + sizeof shortest, value);
        if (std::string(shortest, exact.ptr).size() <= 15) {
            ASSERT_EQ(back, value) << text;
        }
    }
}

} // namespace real_text_test
} // namespace torvane
