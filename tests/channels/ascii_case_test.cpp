// ASCII-only letter case folding: letters A-Z and a-z match, every other byte only itself,
// including the pairs that also differ by 0x20 alone.
#include "channels/ascii_case.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace torvane {
namespace ascii_case_test {

using testing::PrintTo;
using testing::RowName;

// One pair of texts with the answers expected for it, fed to both comparisons by the parameterised
// test below. The views point at string literals, which live as long as the program, so a row can
// be copied freely.
struct FoldRow {
    std::string name;
    std::string_view a;
    std::string_view b;
    bool equal;      // EqualsIgnoringAsciiCase(a, b)
    // The order counts here: b is the prefix looked for in a, so "COM3" starts with "" but "COM"
    // does not start with "COM1".
    bool startsWith; // StartsWithIgnoringAsciiCase(a, b)
};

class AsciiCase : public ::testing::TestWithParam<FoldRow> {};

TEST_P(AsciiCase, FoldsOnlyAsciiLetters) {
    const FoldRow& row = GetParam();
    EXPECT_EQ(EqualsIgnoringAsciiCase(row.a, row.b), row.equal);
    // Equality has to hold both ways round; the prefix question has a direction, so it is asked
    // once.
    EXPECT_EQ(EqualsIgnoringAsciiCase(row.b, row.a), row.equal) << "not symmetric";
    EXPECT_EQ(StartsWithIgnoringAsciiCase(row.a, row.b), row.startsWith);
}

// A fold that just ignores bit 0x20 passes the letter rows but fails on pairs such as @ (0x40) and
// backtick (0x60), or 0x11 and the digit 1 (0x31). C3 A9 and C3 89 are é and É in UTF-8, and C5 BF
// is the long s that Unicode folding would turn into s; none of them may match.
INSTANTIATE_TEST_SUITE_P(
    Rows, AsciiCase,
    ::testing::Values(FoldRow{"Same", "Main", "Main", true, true},
                      FoldRow{"OtherCase", "EditUDPIP_Text", "editudpip_TEXT", true, true},
                      FoldRow{"BothEmpty", "", "", true, true},
                      FoldRow{"EmptyPrefix", "COM3", "", false, true},
                      FoldRow{"Prefix", "/dev/ttyS0", "/DEV/TTYS", false, true},
                      FoldRow{"LongerThanText", "COM", "COM1", false, false},
                      FoldRow{"OtherLetter", "Main", "Mail", false, false},
                      FoldRow{"AtAndBacktick", "@", "`", false, false},
                      FoldRow{"BracketAndBrace", "[Main]", "{Main}", false, false},
                      FoldRow{"CaretAndTilde", "^", "~", false, false},
                      FoldRow{"DigitsAndControls", "1\x11", "1\x31", false, false},
                      FoldRow{"NonAsciiBytesExactOnly", "\xC3\xA9", "\xC3\x89", false, false},
                      FoldRow{"NonAsciiBytesThemselves", "Gr\xC3\xBC", "GR\xC3\xBC", true, true},
                      FoldRow{"LongStSIsNoLetterS", "/dev/tty\xC5\xBF", "/DEV/TTYS", false, false}),
    RowName());

TEST(AsciiLower, LowersExactlyTheUpperCaseLetters) {
    // The counter is an int because a char could never reach 256 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        // The range is tested on code, not on c, which is negative from 128 up where char is
        // signed. For 65 ('A') the result is 97 ('a'); 91 ('[') stays 91.
        const char expected = code >= 'A' && code <= 'Z' ? static_cast<char>(code + 32) : c;
        EXPECT_EQ(AsciiLower(c), expected) << "byte " << code;
    }
}

} // namespace ascii_case_test
} // namespace torvane
