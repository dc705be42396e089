// The regional thousands separator: one whole character, which real-number input then refuses.
#include "platform/thousand_separator.h"

#include "channels/conversions.h"

#include <gtest/gtest.h>

namespace torvane::testing {
namespace thousand_separator_test {

// The length of the UTF-8 sequence that `lead` starts, 0 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

TEST(RegionalThousandSeparator, IsOneWholeCharacter) {
    const std::string separator = platform::RegionalThousandSeparator();
    ASSERT_FALSE(separator.empty());
    EXPECT_EQ(SequenceLength(static_cast<unsigned char>(separator.front())), separator.size())
        << separator;
}

// "." is the decimal point, which no separator may take from real-number input.
TEST(RegionalThousandSeparator, IsRefusedInRealNumbersUnlessItIsTheDecimalPoint) {
    const std::string separator = platform::RegionalThousandSeparator();
    if (separator == ".")
        GTEST_SKIP() << "the regional separator is the decimal point";
    EXPECT_EQ(TryParseReal("1" + separator + "5", separator), std::nullopt);
    EXPECT_EQ(TryParseReal("1.5", separator), 1.5);
}

} // namespace thousand_separator_test
} // namespace torvane::testing
