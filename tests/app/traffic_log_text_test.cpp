// Traffic log text waiting for the view: line breaks as LF, and the tail that can survive the
// row bound. Plain strings, no view.
#include "app/traffic_log_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {
namespace traffic_log_text_test {

using namespace std::string_view_literals;

template <class Case> std::string CaseName(const ::testing::TestParamInfo<Case>& row) {
    return row.param.name;
}

struct LineFeedCase {
    const char* name;
    std::vector<std::string_view> chunks;
    std::string_view waiting;
};

void PrintTo(const LineFeedCase& row, std::ostream* out) {
    *out << row.name;
}

class TrafficLogLineFeedTest : public ::testing::TestWithParam<LineFeedCase> {};

TEST_P(TrafficLogLineFeedTest, EachLineBreakBecomesOneLineFeed) {
    std::string waiting;
    for (const std::string_view chunk : GetParam().chunks)
        AppendWithLineFeeds(waiting, chunk);
    EXPECT_EQ(waiting, GetParam().waiting);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, TrafficLogLineFeedTest,
    ::testing::Values(LineFeedCase{"NoBreak", {"V0000"sv, "001A"sv}, "V0000001A"sv},
                      LineFeedCase{"CrLf", {"a\r\nb"sv}, "a\nb"sv},
                      LineFeedCase{"LoneCrAndLoneLf", {"a\rb\nc"sv}, "a\nb\nc"sv},
                      LineFeedCase{"LfCr", {"a\n\rb"sv}, "a\n\nb"sv},
                      LineFeedCase{"CrCrLf", {"\r\r\n"sv}, "\n\n"sv},
                      LineFeedCase{"CrLfSplitOverTwoChunks", {"a\r"sv, "\nb"sv}, "a\n\nb"sv},
                      LineFeedCase{"CrAtTheEndThenText", {"a\r"sv, "b"sv}, "a\nb"sv},
                      LineFeedCase{"EmptyChunks", {""sv, "a\r"sv, ""sv, "\n"sv}, "a\n\n"sv},
                      // Only line breaks change; every other byte, NUL too, stays as it came.
                      LineFeedCase{"OtherBytes", {"\0\t\x7f\xff"sv}, "\0\t\x7f\xff"sv}),
    CaseName<LineFeedCase>);

struct TailCase {
    const char* name;
    std::string_view text;
    std::string_view tail;
    bool fillsLog;
};

void PrintTo(const TailCase& row, std::ostream* out) {
    *out << row.name;
}

class TrafficLogTailTest : public ::testing::TestWithParam<TailCase> {};

constexpr int kRows = 3;

TEST_P(TrafficLogTailTest, KeepsTheLastLinesThatFillTheBound) {
    const TrafficLogTail tail = SurvivingTail(GetParam().text, kRows);
    EXPECT_EQ(tail.text, GetParam().tail);
    EXPECT_EQ(tail.fillsLog, GetParam().fillsLog);
}

INSTANTIATE_TEST_SUITE_P(
    ThreeRows, TrafficLogTailTest,
    ::testing::Values(
        TailCase{"Empty", ""sv, ""sv, false},
        // However long, a line with no break may wrap into any number of rows: nothing is cut.
        TailCase{"NoBreak", "V0000001AV0000001A"sv, "V0000001AV0000001A"sv, false},
        // The first line continues the log's last line, so it is no line of its own.
        TailCase{"ThreeBreaksTwoLinesOfTheirOwn", "a\nb\nc\n"sv, "a\nb\nc\n"sv, false},
        TailCase{"TwoBreaksAndAnUnfinishedLine", "a\nb\nc"sv, "a\nb\nc"sv, false},
        TailCase{"FourBreaks", "a\nb\nc\nd\n"sv, "b\nc\nd\n"sv, true},
        TailCase{"ThreeBreaksAndAnUnfinishedLine", "a\nb\nc\nd"sv, "b\nc\nd"sv, true},
        TailCase{"ManyLines", "a\nb\nc\nd\ne\nf"sv, "d\ne\nf"sv, true},
        TailCase{"EmptyLinesCount", "a\n\n\n\n"sv, "\n\n\n"sv, true},
        TailCase{"BreakFirst", "\nb\nc\nd"sv, "b\nc\nd"sv, true}),
    CaseName<TailCase>);

// Every byte 10 wide, a blank 3, 'i' 5 and a soft hyphen 0; rows 25 wide hold at most 2 such
// characters, or 3 counting the fractions: three rows hold 9.
TrafficLogRowMeasure TenWideRows() {
    TrafficLogRowMeasure measure;
    measure.advance.fill(10);
    measure.advance[' '] = 3;
    measure.advance['i'] = 5;
    measure.advance[0xAD] = 0;
    measure.rowWidth = 25;
    return measure;
}

class TrafficLogRowCapacityTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(TrafficLogRowCapacityTest, KeepsOfAVeryLongLineWhatTheRowsCanHold) {
    const TrafficLogTail tail =
        WithinRowCapacity(SurvivingTail(GetParam().text, kRows), kRows, TenWideRows());
    EXPECT_EQ(tail.text, GetParam().tail);
    EXPECT_EQ(tail.fillsLog, GetParam().fillsLog);
}

INSTANTIATE_TEST_SUITE_P(
    ThreeRows, TrafficLogRowCapacityTest,
    ::testing::Values(
        TailCase{"FitsTheRows", "01234567"sv, "01234567"sv, false},
        TailCase{"ExactlyWhatTheRowsHold", "012345678"sv, "012345678"sv, true},
        TailCase{"LongerThanTheRowsHold", "0123456789AB"sv, "3456789AB"sv, true},
        // The lines before the last are pushed out with the line's beginning.
        TailCase{"OnlyTheLastLineIsCut", "a\nb\n0123456789AB"sv, "3456789AB"sv, true},
        TailCase{"LinesTheBoundCutAlready", "a\nb\nc\nd"sv, "b\nc\nd"sv, true},
        // Blanks and tabs may hang past a row's end in any number.
        TailCase{"BlanksAndTabsAreNotCounted", "012 34\t567 89AB"sv, "34\t567 89AB"sv, true},
        TailCase{"OnlyBlanks", "                "sv, "                "sv, false},
        // The narrowest character of the line sets how many a row may hold: 6 here.
        TailCase{"NarrowestCharacterDecides", "i123456789ABCDEF"sv, "i123456789ABCDEF"sv, false},
        TailCase{"NarrowCharacterInAnEarlierLineDoesNotCount", "i\n0123456789AB"sv, "3456789AB"sv,
                 true},
        // A character that takes no width leaves any count possible in a row.
        TailCase{"CharacterOfNoWidth", "0123456789AB\xad"sv, "0123456789AB\xad"sv, false}),
    CaseName<TailCase>);

} // namespace traffic_log_text_test
} // namespace torvane
