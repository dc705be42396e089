// Qt strings to and from UTF-8 bytes: every byte kept, embedded NULs included, and invalid
// input read as replacement characters.
#include "text/utf8.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace torvane {
namespace utf8_test {

using namespace std::string_view_literals;
using testing::PrintTo;
using testing::RowName;

// The views refer to string literals, which outlive the parameters GoogleTest stores.
struct RoundTripRow {
    std::string name;
    std::string_view bytes;
    std::u16string_view text;
};

class Utf8RoundTrip : public ::testing::TestWithParam<RoundTripRow> {};

TEST_P(Utf8RoundTrip, BytesAndTextMatchBothWays) {
    const RoundTripRow& row = GetParam();
    const QString expected = QString::fromUtf16(row.text.data(), row.text.size());
    EXPECT_EQ(FromUtf8(row.bytes), expected);
    EXPECT_EQ(Utf8(expected), std::string(row.bytes));
}

// The sv suffix takes the literal's full length, so a\0b counts three characters instead of ending
// at the NUL. U+1F642 takes four bytes in UTF-8 and two UTF-16 units, a surrogate pair.
INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8RoundTrip,
    ::testing::Values(RoundTripRow{"Empty", ""sv, u""sv},
                      RoundTripRow{"Ascii", "EditUDPIP_Text=127.0.0.1"sv,
                                   u"EditUDPIP_Text=127.0.0.1"sv},
                      RoundTripRow{"TwoByteLetters", "Gr\xC3\xBC\xC3\x9F"sv, u"Gr\u00FC\u00DF"sv},
                      RoundTripRow{"OutsideTheBasicPlane", "\xF0\x9F\x99\x82"sv, u"\U0001F642"sv},
                      RoundTripRow{"EmbeddedNul", "a\0b"sv, u"a\0b"sv}),
    RowName());

TEST(FromUtf8, InvalidBytesBecomeReplacementCharacters) {
    // 0xC3 opens a two-byte sequence but the parenthesis cannot continue it, so only 0xC3 is
    // replaced.
    EXPECT_EQ(FromUtf8("\xC3("sv), QString::fromUtf16(u"\uFFFD("));
    EXPECT_EQ(FromUtf8("a\xFF"sv), QString::fromUtf16(u"a\uFFFD"));
}

TEST(FromUtf8, ReadsOnlyTheGivenBytes) {
    constexpr std::string_view line = "COM12,COM13";
    // No NUL follows COM12 here: the next byte is the comma, so a conversion that ignored the
    // view's size would read on into COM13.
    EXPECT_EQ(FromUtf8(line.substr(0, 5)), QStringLiteral("COM12"));
}

} // namespace utf8_test
} // namespace torvane
