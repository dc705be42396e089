// Reading the set-points in a text the operator sends by hand, as the robot would read them.
#include "channels/messages.h"
#include "channels/set_point_frames.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <string>

namespace torvane::testing {
namespace set_point_frames_test {

// The texts spell a set-point as S and eight hex digits: two for the motor, two for the
// acceleration, four for the speed. S016405DC is thus motor 1, acceleration 0x64 = 100, speed
// 0x05DC = 1500.
struct Row {
    const char* name;
    std::string text;
    // One verdict for the whole text: a single moving frame outweighs a stop, and None means that
    // no complete set-point for motor 0 or 1 was found.
    SetPointContent expected;
};

class SetPointFrames : public ::testing::TestWithParam<Row> {};

TEST_P(SetPointFrames, ReadsWhatTheRobotWouldDo) {
    EXPECT_EQ(SetPointsIn(GetParam().text), GetParam().expected);
}

// The speed is a signed 16-bit number, so FA24 is -1500 and counts as moving. A letter inside a
// frame starts a new one: in S0064V00000000 the S is lost after four digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetPointFrames,
    ::testing::Values(
        Row{"Empty", "", SetPointContent::None},
        Row{"OtherChannels", "V00000C6E*M000005DC", SetPointContent::None},
        Row{"StopCommand", MotorSetPointCommand(0, kStopAcceleration, 0, kStopAcceleration),
            SetPointContent::Stop},
        Row{"GoCommand", MotorSetPointCommand(1500, 100, 1500, 100), SetPointContent::Moving},
        Row{"OneMotorStoppedOneMoving", "S00FF0000S016405DC", SetPointContent::Moving},
        Row{"OneMotorOnlyStopped", "S00FF0000", SetPointContent::Stop},
        Row{"NegativeSpeed", "S0064FA24", SetPointContent::Moving},
        Row{"ChannelValueFrameForS", ChannelValueCommand('S', 0x0164'05DC),
            SetPointContent::Moving},
        Row{"NoSuchMotor", "S026405DC", SetPointContent::None},
        Row{"CutShort", "S006405D", SetPointContent::None},
        Row{"LowerCaseIsNoChannel", "s006405DC", SetPointContent::None},
        Row{"AmongSeparators", "\r\n S00FF0000, S01FF0000\n", SetPointContent::Stop},
        Row{"AbandonedByALetter", "S0064V00000000", SetPointContent::None}),
    RowName());

} // namespace set_point_frames_test
} // namespace torvane::testing
