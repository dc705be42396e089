// Reading a sequence's text: what each command becomes, and where a text is refused.
#include "channels/sequence.h"

#include "test_support/row_name.h"

#include "sequence_printing.h"

#include <gtest/gtest.h>

#include <string>

namespace torvane {
namespace sequence_test {

using namespace std::chrono_literals;
using testing::PrintTo;
using testing::RowName;

// ReadSequence is checked with two tables: texts that must give an exact list of steps, and texts
// that must be refused with an exact error. At, Speeds and WithAccelerations build the expected
// steps, which carry the line they came from, and for set-points also the column of each value.
// Steps are compared whole, so a wrong position fails a test just as a wrong value does. The last
// test checks how an error is put into words.
SequenceStep At(int line, StepAction action) {
    return {std::move(action), line};
}

// A motor the command doesn't name is passed as std::nullopt, with 0 as its column. The columns
// are in the order speed 0, speed 1, acceleration 0, acceleration 1. In "ramp m0 1000 m1 1000" the
// values start at 9 and 17, which gives {9, 17, 0, 0}. The accelerations themselves stay unset.
SetPointChange Speeds(std::optional<std::int32_t> m0, std::optional<std::int32_t> m1,
                      SetPointColumns columns) {
    SetPointChange change;
    change.speed0 = m0;
    change.speed1 = m1;
    change.columns = columns;
    return change;
}

struct GoodRow {
    const char* name;
    const char* text;
    // In the order they run, with repeated blocks written out.
    std::vector<SequenceStep> steps;
};

class GoodSequence : public ::testing::TestWithParam<GoodRow> {};

TEST_P(GoodSequence, ReadsAsSteps) {
    const SequenceReadResult result = ReadSequence(GetParam().text);
    // Both assertions must come before the comparison, which looks into the sequence and would
    // have nothing to look at after a refusal.
    ASSERT_FALSE(result.error) << DescribeSequenceError(*result.error);
    ASSERT_TRUE(result.sequence);
    EXPECT_EQ(result.sequence->steps, GetParam().steps);
}

// Works on a copy and adds the acceleration of motor 0 with its column, leaving the speeds as they
// were. That way Speeds needs no further parameters for the one row with an acceleration.
SetPointChange WithAccelerations(SetPointChange change, std::int32_t a0, int a0Column) {
    change.acceleration0 = a0;
    change.columns.acceleration0 = a0Column;
    return change;
}

// A text without commands is a valid sequence of no steps. Numbers in frames are decimal, or
// hexadecimal after a $, and go out as eight hexadecimal digits: 42 becomes 0000002A and $10
// becomes 00000010. A send that names no link goes by UDP. The quoted text has escapes of its own,
// hence the doubled backslashes here. In the nested blocks the inner one gives two steps, so each
// outer turn gives three and the whole six, plus the stop. Repeated steps keep the line they were
// written on.
INSTANTIATE_TEST_SUITE_P(
    Texts, GoodSequence,
    ::testing::Values(
        GoodRow{"Empty", "", {}},
        GoodRow{"OnlyCommentsAndBlankLines", "# a test\n\n   # indented\r\n\t\n", {}},
        GoodRow{"RampHoldStop",
                "ramp m0 1000 m1 1000 over 2s\nhold 1.5s\nstop\n",
                {At(1, RampStep{Speeds(1000, 1000, {9, 17, 0, 0}), 2000ms}),
                 At(2, HoldStep{1500ms}), At(3, StopStep{})}},
        GoodRow{
            "KeywordsInAnyCaseAndCommentsAfterACommand",
            "SET M1 -500 A0 20  # reverse\nHold 250ms#short\nhold 2min",
            {At(1, SetStep{WithAccelerations(Speeds(std::nullopt, -500, {0, 8, 0, 0}), 20, 16)}),
             At(2, HoldStep{250ms}), At(3, HoldStep{120'000ms})}},
        GoodRow{"HoldOfNothing", "hold 0s", {At(1, HoldStep{0ms})}},
        GoodRow{
            "SendsOnEachLink",
            "send frame X 42\nsend frame Y $10 via serial\nsend raw \"a \\\"b\\\"\\r\\n\" via both",
            {At(1, SendStep{"X0000002A", SequenceLink::Udp}),
             At(2, SendStep{"Y00000010", SequenceLink::Serial}),
             At(3, SendStep{"a \"b\"\r\n", SequenceLink::Both})}},
        GoodRow{"Waits",
                "wait M >= 900 timeout 5s\nwait V < -1.25 timeout 100ms\nwait N != 0 timeout 1s",
                {At(1, WaitStep{'M', Comparison::GreaterOrEqual, 900, 5000ms}),
                 At(2, WaitStep{'V', Comparison::Less, -1.25, 100ms}),
                 At(3, WaitStep{'N', Comparison::NotEqual, 0, 1000ms})}},
        GoodRow{"RepeatedBlocksNestedAreWrittenOut",
                "repeat 2\n  hold 1s\n  repeat 2\n    hold 2s\n  end\nend\nstop",
                {At(2, HoldStep{1000ms}), At(4, HoldStep{2000ms}), At(4, HoldStep{2000ms}),
                 At(2, HoldStep{1000ms}), At(4, HoldStep{2000ms}), At(4, HoldStep{2000ms}),
                 At(7, StopStep{})}},
        GoodRow{"AnEmptyBlock", "repeat 5\nend", {}}),
    RowName());

struct BadRow {
    const char* name;
    const char* text;
    SequenceError error;
};

class BadSequence : public ::testing::TestWithParam<BadRow> {};

// A refused text gives an error and no sequence at all, not even the steps read before the fault.
TEST_P(BadSequence, IsRefusedAtTheLineAndColumnAtFault) {
    const SequenceReadResult result = ReadSequence(GetParam().text);
    EXPECT_FALSE(result.sequence);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, GetParam().error);
}

// The column points at the word at fault, counted from 1. Where something is missing at the end of
// a line, it is one past the last character: 4 for "set", 5 for "hold". A motor named twice is
// reported at the second name, an unknown escape at its backslash, and a repeat that is never
// closed at the repeat, not at the end of the text. A ramp without a speed is reported at the
// command. Nested repeats multiply: 1000 * 1000 turns of one hold are a million steps, above the
// 100000 allowed, and the outer repeat gets the blame.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadSequence,
    ::testing::Values(
        BadRow{"UnknownCommand",
               "hold 1s\n  jump 3",
               {2, 3, "unknown command: use set, ramp, hold, send, wait, repeat, end or stop"}},
        BadRow{"SetOfNothing", "set", {1, 4, "expected m0, m1, a0 or a1 and a value"}},
        BadRow{"SpeedMissing", "set m0", {1, 7, "expected a speed (an integer)"}},
        BadRow{"SpeedNotANumber", "set m0 fast", {1, 8, "\"fast\" is not a speed (an integer)"}},
        BadRow{"SpeedPastTheField", "set m1 40000", {1, 8, "a speed is from -32767 to 32767"}},
        BadRow{
            "AccelerationPastTheField", "set a1 256", {1, 8, "an acceleration is from 0 to 255"}},
        BadRow{"MotorNamedTwice", "set m0 1 m0 2", {1, 10, "named twice on this line"}},
        BadRow{"RampWithoutSpeed",
               "ramp a0 10 over 1s",
               {1, 1, "a ramp needs a speed: m0, m1 or both"}},
        BadRow{"RampWithoutOver", "ramp m0 10 1s", {1, 12, "expected \"over\""}},
        BadRow{"RampOfNoTime", "ramp m0 10 over 0ms", {1, 17, "the time must be longer than 0"}},
        BadRow{
            "TimeWithoutUnit", "hold 5", {1, 6, "\"5\" is not a time such as 500ms, 2s or 1min"}},
        BadRow{"TimeWithUnknownUnit",
               "hold 5h",
               {1, 6, "\"5h\" is not a time such as 500ms, 2s or 1min"}},
        BadRow{"TimeOfTwoPoints",
               "hold 1.2.3s",
               {1, 6, "\"1.2.3s\" is not a time such as 500ms, 2s or 1min"}},
        BadRow{"TimeTooLong", "hold 61min", {1, 6, "a step lasts at most an hour"}},
        BadRow{"TimeMissing", "hold", {1, 5, "expected a time such as 500ms, 2s or 1min"}},
        BadRow{
            "WordsAfterACommand", "stop now", {1, 6, "unexpected \"now\" at the end of the line"}},
        BadRow{"SetPointsAsAFrame",
               "send frame S 1000",
               {1, 12, "motor set-points go as set, ramp or stop, not as a send"}},
        BadRow{"SetPointsInARawText",
               "send raw \"S000A0100\"",
               {1, 10, "motor set-points go as set, ramp or stop, not as a send"}},
        BadRow{"RawTextUnquoted", "send raw hello", {1, 10, "expected a quoted text"}},
        BadRow{"RawTextNotClosed",
               "send raw \"hello",
               {1, 10, "the quoted text has no closing quote"}},
        BadRow{"RawTextUnknownEscape",
               "send raw \"a\\q\"",
               {1, 12, "unknown escape: use \\n, \\r, \\t, \\\\ or \\\""}},
        BadRow{"RawTextEmpty", "send raw \"\"", {1, 10, "the text is empty"}},
        BadRow{"SendOfNothing", "send", {1, 5, "expected \"frame\" or \"raw\""}},
        BadRow{"UnknownLink", "send frame X 1 via radio", {1, 20, "expected udp, serial or both"}},
        BadRow{"NotAChannel", "wait MM > 1 timeout 1s", {1, 6, "\"MM\" is not a channel letter"}},
        BadRow{"NotAComparison",
               "wait M => 1 timeout 1s",
               {1, 8, "\"=>\" is not a comparison: <, <=, >, >=, == or !="}},
        BadRow{
            "WaitValueNotANumber", "wait M > 1e3 timeout 1s", {1, 10, "\"1e3\" is not a number"}},
        BadRow{"WaitWithoutTimeout", "wait M > 1", {1, 11, "expected \"timeout\""}},
        BadRow{"RepeatNone", "repeat 0\nend", {1, 8, "a block repeats at least once"}},
        BadRow{
            "RepeatNotClosed", "hold 1s\n repeat 2\nhold 1s", {2, 2, "\"repeat\" has no \"end\""}},
        BadRow{"EndWithoutRepeat", "hold 1s\nend", {2, 1, "\"end\" without \"repeat\""}},
        BadRow{"TooManySteps",
               "repeat 1000\nrepeat 1000\nhold 1s\nend\nend",
               {1, 1, "the sequence would run more than 100000 steps"}}),
    RowName());

// Failure messages print errors in this form as well, through PrintTo.
TEST(SequenceError, IsDescribedWithItsLineAndColumn) {
    EXPECT_EQ(DescribeSequenceError({3, 7, "expected \"over\""}),
              "Line 3, column 7: expected \"over\"");
}

} // namespace sequence_test
} // namespace torvane
