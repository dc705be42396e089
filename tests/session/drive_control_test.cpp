// Driving with the dead-man rule: set-points while something is held, at once on each change
// and then at a steady rate; the stop set-points the moment nothing is, on every open link.
#include "session/console_session.h"
#include "session/drive_control.h"

#include "harness/robot_socket.h"
#include "test_support/event_wait.h"
#include "test_support/row_name.h"
#include "test_support/serial_pty.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace torvane::testing {
namespace {

using harness::RobotSocket;

constexpr char kStop[] = "S00FF0000S01FF0000";
// Top speeds 1500 and 1200, accelerations 100 (0x64) and 50 (0x32).
constexpr DriveLimits kLimits{1500, 100, 1200, 50};
constexpr char kForward[] = "S006405DCS013204B0";
constexpr char kSpinLeft[] = "S0064FA24S013204B0";
constexpr char kFineForward[] = "S00640177S0132012C";

class DriveControlTest : public ::testing::Test {
protected:
    DriveControlTest() {
        EXPECT_TRUE(session.ListenUdp(0, QStringLiteral("127.0.0.1")));
        drive.SetLimitsSource([] { return kLimits; });
        drive.SetTargetSource([this] { return QStringLiteral("127.0.0.1:%1").arg(robot.Port()); });
        // Long, so that only the sends a test asks for arrive unless it waits for the rate.
        drive.SetInterval(std::chrono::hours(1));
    }

    std::string Next() { return robot.Next(1s).data().toStdString(); }

    RobotSocket robot;
    ConsoleSession session;
    DriveControl drive{session};
};

TEST_F(DriveControlTest, KeysSendAtOnceOnEveryChangeAndReleaseSendsTheStop) {
    drive.SetEnabled(true);
    drive.SetKeys({.forward = true}, false);
    EXPECT_EQ(Next(), kForward);
    drive.SetKeys({.forward = true}, false); // the same keys again: nothing new to say
    drive.SetKeys({.forward = true}, true);
    EXPECT_EQ(Next(), kFineForward);
    drive.SetKeys({.left = true}, false);
    EXPECT_EQ(Next(), kSpinLeft);
    EXPECT_TRUE(drive.Driving());
    drive.SetKeys({}, false);
    EXPECT_EQ(Next(), kStop);
    EXPECT_FALSE(drive.Driving());
    EXPECT_TRUE(robot.NothingWithin(50ms));
}

TEST_F(DriveControlTest, HoldingRepeatsTheSetPointsAtTheSteadyRate) {
    drive.SetInterval(20ms);
    drive.SetEnabled(true);
    drive.SetKeys({.forward = true}, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Next(), kForward) << i;
    drive.ReleaseAll();
    // Whatever was under way, the last word is the stop, and nothing follows it.
    std::string last;
    for (std::string next = Next(); !next.empty(); next = robot.NothingWithin(100ms) ? "" : Next())
        last = next;
    EXPECT_EQ(last, kStop);
}

struct LetGoRow {
    const char* name;
    void (*letGo)(DriveControl&);
};

class DriveLetGo : public DriveControlTest, public ::testing::WithParamInterface<LetGoRow> {};

TEST_P(DriveLetGo, SendsTheStopAtOnceAndNothingMore) {
    drive.SetEnabled(true);
    drive.SetStick({0.5, 0.0}, true);
    EXPECT_EQ(Next(), "S006402EES01320258");
    GetParam().letGo(drive);
    EXPECT_EQ(Next(), kStop);
    EXPECT_FALSE(drive.Driving());
    // The stick still leaning without its dead-man sends nothing.
    drive.SetStick({1.0, 0.0}, false);
    EXPECT_TRUE(robot.NothingWithin(50ms));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DriveLetGo,
    ::testing::Values(LetGoRow{"DeadManReleased",
                               [](DriveControl& d) {
                                   d.SetStick({0.5, 0.0}, false);
                               }},
                      LetGoRow{"EverythingReleased", [](DriveControl& d) { d.ReleaseAll(); }},
                      LetGoRow{"DrivingTurnedOff", [](DriveControl& d) { d.SetEnabled(false); }}),
    RowName());

TEST_F(DriveControlTest, NothingIsSentWhileDrivingIsOffOrNothingIsHeld) {
    drive.SetKeys({.forward = true}, false);
    drive.SetStick({1.0, 0.0}, true);
    drive.SetStick({0.0, 0.0}, false);
    drive.SetKeys({}, false);
    drive.SetEnabled(true);
    drive.ReleaseAll();
    EXPECT_TRUE(robot.NothingWithin(50ms));
}

TEST_F(DriveControlTest, ClosingWhileDrivingSendsTheStop) {
    {
        DriveControl closing(session);
        closing.SetLimitsSource([] { return kLimits; });
        closing.SetTargetSource(
            [this] { return QStringLiteral("127.0.0.1:%1").arg(robot.Port()); });
        closing.SetEnabled(true);
        closing.SetKeys({.forward = true}, false);
        EXPECT_EQ(Next(), kForward);
    }
    EXPECT_EQ(Next(), kStop);
}

// The stop goes on every open link; driving itself stays on UDP.
TEST_F(DriveControlTest, TheStopAlsoGoesOverTheOpenSerialPort) {
    PseudoTerminal robotLine;
    ASSERT_TRUE(session.OpenSerial(robotLine.Path()).Ok());
    drive.SetEnabled(true);
    drive.SetKeys({.forward = true}, false);
    EXPECT_EQ(Next(), kForward);
    drive.SetKeys({}, false);
    EXPECT_EQ(Next(), kStop);
    EXPECT_EQ(robotLine.Read(18), kStop);
    EXPECT_EQ(robotLine.ReadFor(), "");
}

// Whatever the order of presses, releases, sticks and switching, driving never sends anything
// but the stop set-points once nothing is held.
TEST_F(DriveControlTest, OnlyTheStopGoesOutWhileNothingIsHeld) {
    std::mt19937 random(7);
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    bool enabled = false;
    DriveKeys keys;
    bool deadMan = false;
    for (int step = 0; step < 300; ++step) {
        switch (random() % 4) {
        case 0:
            keys = {chance(30), chance(20), chance(20), chance(20)};
            drive.SetKeys(keys, chance(30));
            break;
        case 1:
            deadMan = chance(40);
            drive.SetStick({static_cast<int>(random() % 201) / 100.0 - 1.0,
                            static_cast<int>(random() % 201) / 100.0 - 1.0},
                           deadMan);
            break;
        case 2:
            keys = {};
            deadMan = false;
            drive.ReleaseAll();
            break;
        default:
            enabled = chance(70);
            drive.SetEnabled(enabled);
            break;
        }
        const bool held = enabled && (keys.Any() || deadMan);
        while (robot.socket.hasPendingDatagrams()) {
            const std::string sent = robot.socket.receiveDatagram().data().toStdString();
            if (!held) {
                ASSERT_EQ(sent, kStop) << "step " << step;
            }
        }
        ASSERT_EQ(drive.Driving(), held) << "step " << step;
    }
}

} // namespace
} // namespace torvane::testing
