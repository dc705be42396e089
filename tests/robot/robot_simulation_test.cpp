// The whole simulated robot on a hand-stepped clock: set-point frames as the console sends
// them, ramps, stop, and input that must leave it alone.
#include "robot/frame_reader.h"
#include "robot/motor_command.h"
#include "robot/robot_simulation.h"

#include "channels/messages.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace torvane::robot {
namespace robot_simulation_test {

using torvane::testing::PrintTo;

using namespace std::chrono_literals;
using Clock = RobotSimulation::Clock;

const Clock::time_point kStart{}; // any fixed origin: the simulation never reads a clock

// Feeds `text` as one message, the way a datagram reaches the robot; returns how many of
// its frames were set-points.
int Receive(RobotSimulation& robot, std::string_view text) {
    // A new reader for each text, so a frame left unfinished at the end is forgotten and cannot
    // join the next text.
    FrameReader reader;
    int setPoints = 0;
    for (const Frame& frame : reader.Read(text))
        setPoints += robot.HandleFrame(frame) ? 1 : 0;
    return setPoints;
}

struct DecodeCase {
    std::string name;
    std::int32_t value;
    MotorSetPoint expected;
};

class DecodeMotorSetPointTable : public ::testing::TestWithParam<DecodeCase> {};

// The value packs the motor in its top byte, the acceleration in the next and the speed in the low
// 16 bits as a signed number. 0x0064FA24 gives motor 0, acceleration 0x64 = 100 and speed 0xFA24 =
// 64036 - 65536 = -1500.
TEST_P(DecodeMotorSetPointTable, SplitsTheFrameValue) {
    const DecodeCase& c = GetParam();
    const MotorSetPoint got = DecodeMotorSetPoint(c.value);
    EXPECT_EQ(got.motor, c.expected.motor);
    EXPECT_EQ(got.acceleration, c.expected.acceleration);
    EXPECT_EQ(got.speed, c.expected.speed);
}

// Rows with the top bit of a field set catch a wrong sign: acceleration 0x80 must read as 128 and
// motor 0xFF as 255, while speed 0xFFFF must read as -1.
INSTANTIATE_TEST_SUITE_P(
    Values, DecodeMotorSetPointTable,
    ::testing::Values(DecodeCase{"StartValuesMotor0", 0x006405DC, {0, 100, 1500}},
                      DecodeCase{"StartValuesMotor1", 0x016405DC, {1, 100, 1500}},
                      DecodeCase{"StopForm", 0x00FF0000, {0, 255, 0}},
                      DecodeCase{"NegativeSpeed", 0x0064FA24, {0, 100, -1500}},
                      DecodeCase{"MinusOne", 0x0180FFFF, {1, 128, -1}},
                      DecodeCase{"MostNegative", 0x007F8000, {0, 127, -32768}},
                      DecodeCase{"MostPositive", 0x01017FFF, {1, 1, 32767}},
                      DecodeCase{
                          "HighMotorIndex", static_cast<std::int32_t>(0xFF0105DC), {255, 1, 1500}}),
    torvane::testing::RowName());

// setPoints counts the frames the robot accepted. A motor that no frame addressed keeps target 0
// and acceleration 0, which is why those rows hold zeros.
struct CommandCase {
    std::string name;
    std::string text;
    int setPoints;
    std::int32_t target0, acceleration0, target1, acceleration1;
};

class SetPointCommands : public ::testing::TestWithParam<CommandCase> {};

// The clock is not advanced, so this checks what the motors were told and not yet how they move.
TEST_P(SetPointCommands, ReachTheRightMotor) {
    const CommandCase& c = GetParam();
    RobotSimulation robot(1, kStart);
    EXPECT_EQ(Receive(robot, c.text), c.setPoints);
    EXPECT_EQ(robot.Motor(0).Target(), c.target0);
    EXPECT_EQ(robot.Motor(0).Acceleration(), c.acceleration0);
    EXPECT_EQ(robot.Motor(1).Target(), c.target1);
    EXPECT_EQ(robot.Motor(1).Acceleration(), c.acceleration1);
}

// In Motor1Only, "S01320064" reads as motor 1, acceleration 0x32 = 50, speed 0x64 = 100. The rows
// that expect 0 differ from a good frame in one respect: an unknown motor, another channel letter,
// a digit too few, or lower-case digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetPointCommands,
    ::testing::Values(
        CommandCase{"ConsoleStartValues", MotorSetPointCommand(1500, 100, 1500, 100), 2, 1500, 100,
                    1500, 100},
        CommandCase{"DifferentPerMotor", MotorSetPointCommand(-1500, 100, 700, 20), 2, -1500, 100,
                    700, 20},
        CommandCase{"Stop", "S00FF0000S01FF0000", 2, 0, 255, 0, 255},
        CommandCase{"Motor1Only", "S01320064", 1, 0, 0, 100, 50},
        CommandCase{"Motor1BeforeMotor0", "S01320064S000A0001", 2, 1, 10, 100, 50},
        CommandCase{"LaterFrameForSameMotorWins", "S006405DCS00140010", 2, 16, 20, 0, 0},
        CommandCase{"SeparatedByLineEnds", "S006405DC\r\nS016405DC\r\n", 2, 1500, 100, 1500, 100},
        CommandCase{"NoSuchMotor", "S026405DC", 0, 0, 0, 0, 0},
        CommandCase{"LowerCaseChannelIsAnotherChannel", "s006405DC", 0, 0, 0, 0, 0},
        CommandCase{"ShortFrame", "S006405D", 0, 0, 0, 0, 0},
        CommandCase{"LowerCaseDigitsAbandonTheFrame", "S0064f5dc", 0, 0, 0, 0, 0}),
    torvane::testing::RowName());

TEST(RobotSimulation, StartsAtRestWithAChargedBattery) {
    const RobotSimulation robot(1, kStart);
    const Telemetry sample = robot.Sample();
    EXPECT_EQ(sample.motor0, 0);
    EXPECT_EQ(sample.motor1, 0);
    // A little slack, because the battery reading need not be exact, unlike the motor speeds.
    EXPECT_NEAR(sample.battery, 3180, 2);
}

TEST(RobotSimulation, RampsToTheSetPointsAndStops) {
    RobotSimulation robot(1, kStart);
    Receive(robot, MotorSetPointCommand(1500, 100, -750, 50));

    // Acceleration 100 is 1000 units per second and 50 is 500, so half a second gives 500 and
    // -250. Both motors need 1.5 s for their targets and are there at 2 s.
    robot.AdvanceTo(kStart + 500ms);
    EXPECT_EQ(robot.Sample().motor0, 500);
    EXPECT_EQ(robot.Sample().motor1, -250);

    robot.AdvanceTo(kStart + 2s);
    EXPECT_EQ(robot.Sample().motor0, 1500);
    EXPECT_EQ(robot.Sample().motor1, -750);

    Receive(robot, "S00FF0000S01FF0000");
    // AdvanceTo takes a point in time, not a duration. This is 200 ms after the stop, and at 255
    // that takes 2550 * 0.2 = 510 units off either speed.
    robot.AdvanceTo(kStart + 2s + 200ms);
    EXPECT_EQ(robot.Sample().motor0, 1500 - 510);
    EXPECT_EQ(robot.Sample().motor1, -750 + 510);
    robot.AdvanceTo(kStart + 3s);
    EXPECT_EQ(robot.Sample().motor0, 0);
    EXPECT_EQ(robot.Sample().motor1, 0);
}

// What robot firmware should do: set-points that keep coming keep the robot moving; when they
// cease for the timeout, the motors ramp down to rest as they would for the stop.
TEST(RobotSimulation, ACommandTimeoutBringsTheMotorsToRest) {
    RobotSimulation robot(1, kStart);
    robot.SetCommandTimeout(300ms);
    Receive(robot, MotorSetPointCommand(1500, 255, -1500, 255));
    // The gap of 100 ms is well inside the 300 ms timeout, so the robot must not time out. The
    // last set-point arrives at 2 s, and the silence is counted from there.
    for (auto t = 100ms; t <= 2s; t += 100ms) { // a heartbeat every 100 ms
        robot.AdvanceTo(kStart + t);
        // Sent after the clock has moved, so that the command counts as received at time t and not
        // at the step before.
        Receive(robot, MotorSetPointCommand(1500, 255, -1500, 255));
    }
    EXPECT_EQ(robot.Sample().motor0, 1500);
    EXPECT_FALSE(robot.TimedOut());
    // Silence: 300 ms later the ramp down starts, at the stop's rate, in one coarse step too.
    robot.AdvanceTo(kStart + 2s + 300ms);
    // The timeout has just been reached and no time has passed since, so the speed is still full.
    EXPECT_EQ(robot.Sample().motor0, 1500);
    robot.AdvanceTo(kStart + 2s + 500ms);
    EXPECT_TRUE(robot.TimedOut());
    // The ramp down began at 2.3 s, so at 2.5 s it has run for 200 ms: 2550 * 0.2 = 510.
    EXPECT_EQ(robot.Sample().motor0, 1500 - 510);
    EXPECT_EQ(robot.Sample().motor1, -1500 + 510);
    robot.AdvanceTo(kStart + 10s);
    EXPECT_EQ(robot.Sample().motor0, 0);
    EXPECT_EQ(robot.Sample().motor1, 0);
    // A set-point after the timeout is obeyed again, for as long as the timeout allows.
    Receive(robot, MotorSetPointCommand(100, 255, 0, 255));
    robot.AdvanceTo(kStart + 10s + 200ms);
    EXPECT_EQ(robot.Sample().motor0, 100);
    // This single step runs from 10.2 s to 11 s and crosses the timeout at 10.3 s. The simulation
    // has to ramp down within the step; the 100 units need only about 40 ms.
    robot.AdvanceTo(kStart + 11s);
    EXPECT_EQ(robot.Sample().motor0, 0);
}

TEST(RobotSimulation, WithoutACommandTimeoutTheLastSetPointHolds) {
    RobotSimulation robot(1, kStart);
    Receive(robot, MotorSetPointCommand(1500, 255, 1500, 255));
    // A whole hour in one step: however long the silence, nothing stops the motors unless a
    // timeout was set.
    robot.AdvanceTo(kStart + 1h);
    EXPECT_EQ(robot.Sample().motor0, 1500);
}

TEST(RobotSimulation, TimeGoingBackwardsCountsAsNoTime) {
    RobotSimulation robot(1, kStart);
    Receive(robot, MotorSetPointCommand(1500, 100, 1500, 100));
    robot.AdvanceTo(kStart + 1s);
    // The earlier time must neither undo the ramp nor set the clock back. If it did set it back,
    // the next step would count as a full second and reach 1500 instead of 1200.
    robot.AdvanceTo(kStart + 200ms);
    EXPECT_EQ(robot.Sample().motor0, 1000);
    robot.AdvanceTo(kStart + 1200ms);
    EXPECT_EQ(robot.Sample().motor0, 1200);
}

TEST(RobotSimulation, DrivingDrainsTheBatteryMoreThanResting) {
    RobotSimulation driving(1, kStart);
    RobotSimulation resting(1, kStart);
    Receive(driving, MotorSetPointCommand(1500, 100, 1500, 100));
    // Both robots get the same start and the same one-second steps, so the set-point is the only
    // difference between them.
    for (auto t = kStart; t < kStart + 30min; t += 1s) {
        driving.AdvanceTo(t);
        resting.AdvanceTo(t);
    }
    EXPECT_LT(driving.Battery().RestCount(), resting.Battery().RestCount());
    EXPECT_GT(driving.Sample().battery, 2560);
}

// Whatever else arrives in the middle of a ramp, the motors end where a robot that never
// saw it would have them.
TEST(RobotSimulation, OtherInputLeavesTheMotorsAlone) {
    // The list mixes other channels, short or broken frames, motors that do not exist and plain
    // noise. The string with a zero byte is given its length, as it would otherwise end at that
    // byte.
    const std::vector<std::string> others = {
        "R0000", "M0000000C", "V000005DC", "N00000064", "s00FF0000",
        "S00FF", "S02FF0000", "SFFFF0000", "hello",     std::string("\xFF\x00\x80", 3),
        "",      "*+-",       "S00FF000G", "\r\n",
    };
    // Both are built with the same arguments and stepped alike, so whole samples can be compared
    // for equality, battery included.
    RobotSimulation disturbed(9, kStart);
    RobotSimulation reference(9, kStart);
    for (RobotSimulation* robot : {&disturbed, &reference})
        Receive(*robot, MotorSetPointCommand(1500, 100, -1500, 100));

    auto t = kStart;
    for (const std::string& text : others) {
        // 14 texts at 100 ms apart take 1.4 s, when the speeds are at 1400 and -1400. So each text
        // arrives while the motors are still on their way to 1500 and -1500.
        t += 100ms;
        disturbed.AdvanceTo(t);
        reference.AdvanceTo(t);
        EXPECT_EQ(Receive(disturbed, text), 0) << "from \"" << text << "\"";
        EXPECT_EQ(disturbed.Sample(), reference.Sample()) << "after \"" << text << "\"";
    }
    disturbed.AdvanceTo(t + 5s);
    reference.AdvanceTo(t + 5s);
    EXPECT_EQ(disturbed.Sample(), reference.Sample());
    EXPECT_EQ(disturbed.Sample().motor0, 1500);
    EXPECT_EQ(disturbed.Sample().motor1, -1500);
}

} // namespace robot_simulation_test
} // namespace torvane::robot
