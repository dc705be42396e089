// The robot's log lines: received bytes shown readably, and what each frame meant.
#include "robot/message_log.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane::robot {
namespace message_log_test {

using torvane::testing::PrintTo;

// The expected texts are raw literals, so they read exactly as the log shows them, with the
// surrounding quotes and single backslashes.
struct QuoteCase {
    std::string name;
    std::string bytes;
    std::string expected;
};

class QuotedBytesTable : public ::testing::TestWithParam<QuoteCase> {};

// Printable ASCII stays as it is; quotes, backslashes and the common line controls get short
// escapes, and other bytes become \x with two hex digits.
TEST_P(QuotedBytesTable, ShowsEveryByte) {
    EXPECT_EQ(QuotedBytes(GetParam().bytes), GetParam().expected);
}

// The row of control bytes gives its length of 5 because it begins with a zero byte, at which a
// plain C string would end. Bytes from 0x80 up are negative where char is signed, so they must be
// printed as unsigned to keep to two digits. The UTF-8 row holds one letter but gives two escapes,
// one for each byte.
INSTANTIATE_TEST_SUITE_P(
    Bytes, QuotedBytesTable,
    ::testing::Values(QuoteCase{"Empty", "", R"("")"},
                      QuoteCase{"Printable", "S006405DC R0000 ~", R"("S006405DC R0000 ~")"},
                      QuoteCase{"LineEnds", "a\r\n\tb", R"("a\r\n\tb")"},
                      QuoteCase{"QuoteAndBackslash", "\"\\", R"("\"\\")"},
                      QuoteCase{"ControlAndHighBytes", std::string("\x00\x1F\x7F\x80\xFF", 5),
                                R"("\x00\x1F\x7F\x80\xFF")"},
                      QuoteCase{"Utf8IsShownAsBytes", "\xC3\xA9", R"("\xC3\xA9")"}),
    torvane::testing::RowName());

struct FrameCase {
    std::string name;
    Frame frame;
    std::string expected;
};

class DescribeFrameTable : public ::testing::TestWithParam<FrameCase> {};

// The text gives the decoded meaning of the frame, not its raw value, so these rows also pin down
// how a set point is unpacked.
TEST_P(DescribeFrameTable, SaysWhatTheRobotUnderstood) {
    EXPECT_EQ(DescribeFrame(GetParam().frame), GetParam().expected);
}

// A set point packs the motor into the top byte, the acceleration into the next and a signed speed
// into the low 16 bits. 0x0114FA24 is motor 1, acceleration 0x14 = 20 and speed 0xFA24 = 64036 -
// 65536 = -1500. The stop form needs both speed 0 and acceleration 255. On channel H any value but
// 0 turns the fault on.
INSTANTIATE_TEST_SUITE_P(
    Frames, DescribeFrameTable,
    ::testing::Values(
        FrameCase{"SetPoint", {'S', 0x006405DC}, "motor 0: speed 1500, acceleration 100"},
        FrameCase{"NegativeSetPoint", {'S', 0x0114FA24}, "motor 1: speed -1500, acceleration 20"},
        FrameCase{"Stop", {'S', 0x01FF0000}, "motor 1: speed 0, acceleration 255 (stop)"},
        FrameCase{
            "ZeroSpeedSlowlyIsNoStopForm", {'S', 0x00640000}, "motor 0: speed 0, acceleration 100"},
        FrameCase{"NoSuchMotor", {'S', 0x026405DC}, "motor 2: no such motor, ignored"},
        FrameCase{"OtherChannel", {'M', 12}, "channel M value 12: no effect"},
        FrameCase{"HeaterOn", {'H', 1}, "heater fault on"},
        FrameCase{"HeaterOnAnyValue", {'H', -7}, "heater fault on"},
        FrameCase{"HeaterOff", {'H', 0}, "heater fault off"},
        FrameCase{"NegativeValue", {'v', -1}, "channel v value -1: no effect"}),
    torvane::testing::RowName());

// remainder tells what became of an unfinished frame at the end of the message: nothing left,
// dropped, or still under way.
struct MessageCase {
    std::string name;
    std::vector<Frame> frames;
    Remainder remainder;
    std::string expected;
};

class DescribeMessageTable : public ::testing::TestWithParam<MessageCase> {};

TEST_P(DescribeMessageTable, OneLinePerMessage) {
    const MessageCase& c = GetParam();
    // Link and bytes are the same in every row and unrelated to the frames, which are passed in
    // already decoded; the rows vary just what follows the arrow.
    EXPECT_EQ(DescribeMessage("udp 127.0.0.1:9632", "xyz", c.frames, c.remainder), c.expected);
}

// Descriptions are joined with "; " in the order of the frames, and an unfinished frame is
// mentioned last. "no frame" appears where there is neither a frame nor a remainder.
INSTANTIATE_TEST_SUITE_P(
    Messages, DescribeMessageTable,
    ::testing::Values(
        MessageCase{"NoFrame", {}, Remainder::kNone, R"(udp 127.0.0.1:9632 "xyz" -> no frame)"},
        MessageCase{"Dropped",
                    {},
                    Remainder::kFrameDropped,
                    R"(udp 127.0.0.1:9632 "xyz" -> incomplete frame dropped)"},
        MessageCase{"UnderWay",
                    {},
                    Remainder::kFrameUnderWay,
                    R"(udp 127.0.0.1:9632 "xyz" -> frame under way)"},
        MessageCase{"TwoFrames",
                    {{'S', 0x006405DC}, {'M', 1}},
                    Remainder::kNone,
                    R"(udp 127.0.0.1:9632 "xyz" -> motor 0: speed 1500, acceleration 100; )"
                    R"(channel M value 1: no effect)"},
        MessageCase{
            "FrameThenUnderWay",
            {{'M', 1}},
            Remainder::kFrameUnderWay,
            R"(udp 127.0.0.1:9632 "xyz" -> channel M value 1: no effect; frame under way)"}),
    torvane::testing::RowName());

} // namespace message_log_test
} // namespace torvane::robot
