// The one owner of motion: driving with the dead-man rule, Go, and the rule that after any stop
// nothing but stops goes out until a new, deliberate motion command, every stop on every open
// link and repeated.
#include "session/console_session.h"
#include "session/motion_control.h"

#include "harness/robot_socket.h"
#include "test_support/event_wait.h"
#include "test_support/row_name.h"
#include "test_support/serial_pty.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace torvane::testing {
namespace motion_control_test {

using harness::RobotSocket;

constexpr char kStop[] = "S00FF0000S01FF0000";
// Top speeds 1500 and 1200, accelerations 100 (0x64) and 50 (0x32).
constexpr DriveLimits kLimits{1500, 100, 1200, 50};
constexpr char kForward[] = "S006405DCS013204B0";
constexpr char kSpinLeft[] = "S0064FA24S013204B0";
constexpr char kFineForward[] = "S00640177S0132012C";
constexpr MotorSetPoints kGo{1500, 100, 1500, 100};
constexpr char kGoBytes[] = "S006405DCS016405DC";

class MotionControlTest : public ::testing::Test {
protected:
    MotionControlTest() {
        EXPECT_TRUE(session.ListenUdp(0, QStringLiteral("127.0.0.1")));
        motion.SetLimits(kLimits);
        motion.SetTarget(QStringLiteral("127.0.0.1:%1").arg(robot.Port()));
        // Long, so that only the sends a test asks for arrive unless it waits for the rate.
        motion.SetInterval(std::chrono::hours(1));
    }

    std::string Next() { return robot.Next(1s).data().toStdString(); }

    RobotSocket robot;
    ConsoleSession session;
    MotionControl motion{session};
};

TEST_F(MotionControlTest, KeysSendAtOnceOnEveryChangeAndReleaseSendsTheStop) {
    motion.SetEnabled(true);
    motion.SetKeys({.forward = true}, false);
    EXPECT_EQ(Next(), kForward);
    motion.SetKeys({.forward = true}, false); // the same keys again: nothing new to say
    motion.SetKeys({.forward = true}, true);
    EXPECT_EQ(Next(), kFineForward);
    motion.SetKeys({.left = true}, false);
    EXPECT_EQ(Next(), kSpinLeft);
    EXPECT_TRUE(motion.Driving());
    motion.SetKeys({}, false);
    EXPECT_EQ(Next(), kStop);
    EXPECT_FALSE(motion.Driving());
    EXPECT_TRUE(robot.NothingWithin(50ms));
}

// One lost stop datagram must not leave the robot moving: the stop goes again at the drive
// rate for at least half a second, then nothing more.
TEST_F(MotionControlTest, AStopIsRepeatedForHalfASecondAtTheDriveRate) {
    motion.SetInterval(100ms);
    motion.SetEnabled(true);
    motion.SetKeys({.forward = true}, false);
    EXPECT_EQ(Next(), kForward);
    const auto released = std::chrono::steady_clock::now();
    motion.ReleaseAll();
    int stops = 0;
    for (std::string next = Next(); next == kStop; next = Next())
        ++stops;
    const auto span = std::chrono::steady_clock::now() - released;
    EXPECT_EQ(stops, 6) << "the stop and five repeats";
    EXPECT_GE(span, 500ms);
    EXPECT_FALSE(motion.StopRepeating());
}

TEST_F(MotionControlTest, ANewMotionCommandEndsTheRepeats) {
    motion.SetInterval(20ms);
    motion.SetEnabled(true);
    motion.SetKeys({.forward = true}, false);
    EXPECT_EQ(Next(), kForward);
    motion.SetKeys({}, false);
    EXPECT_EQ(Next(), kStop);
    motion.SetKeys({.forward = true}, false);
    EXPECT_FALSE(motion.StopRepeating());
    EXPECT_EQ(Next(), kForward);
    motion.SetEnabled(false);
    std::string last;
    for (std::string next = Next(); !next.empty(); next = robot.NothingWithin(100ms) ? "" : Next())
        last = next;
    EXPECT_EQ(last, kStop);
}

struct LetGoRow {
    const char* name;
    void (*letGo)(MotionControl&);
};

class MotionLetGo : public MotionControlTest, public ::testing::WithParamInterface<LetGoRow> {};

TEST_P(MotionLetGo, SendsTheStopAtOnceAndTheStillHeldDeadManDrivesNoMore) {
    motion.SetEnabled(true);
    motion.SetStick({0.5, 0.0}, true);
    EXPECT_EQ(Next(), "S006402EES01320258");
    GetParam().letGo(motion);
    EXPECT_EQ(Next(), kStop);
    EXPECT_FALSE(motion.Driving());
    // The stick still leaning without its dead-man sends nothing.
    motion.SetStick({1.0, 0.0}, false);
    EXPECT_TRUE(robot.NothingWithin(50ms));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MotionLetGo,
    ::testing::Values(LetGoRow{"DeadManReleased",
                               [](MotionControl& m) {
                                   m.SetStick({0.5, 0.0}, false);
                               }},
                      LetGoRow{"EverythingReleased", [](MotionControl& m) { m.ReleaseAll(); }},
                      LetGoRow{"DrivingTurnedOff", [](MotionControl& m) { m.SetEnabled(false); }},
                      LetGoRow{"OperatorStop",
                               [](MotionControl& m) { m.Stop(StopCause::Operator); }}),
    RowName());

// Escape while the stick's dead-man is held: the held button must be let go and pressed again.
TEST_F(MotionControlTest, AfterAStopTheDeadManCountsOnlyWhenPressedAnew) {
    motion.SetEnabled(true);
    motion.SetStick({1.0, 0.0}, true);
    EXPECT_FALSE(Next().empty());
    motion.Stop(StopCause::LetGo);
    EXPECT_EQ(Next(), kStop);
    motion.SetStick({0.5, 0.0}, true);
    EXPECT_TRUE(robot.NothingWithin(50ms));
    motion.SetStick({0.5, 0.0}, false);
    motion.SetStick({0.5, 0.0}, true);
    EXPECT_EQ(Next(), "S006402EES01320258");
}

TEST_F(MotionControlTest, NothingIsSentWhileDrivingIsOffOrNothingIsHeld) {
    motion.SetKeys({.forward = true}, false);
    motion.SetStick({1.0, 0.0}, true);
    motion.SetStick({0.0, 0.0}, false);
    motion.SetKeys({}, false);
    motion.SetEnabled(true);
    motion.ReleaseAll();
    EXPECT_TRUE(robot.NothingWithin(50ms));
}

TEST_F(MotionControlTest, GoSendsTheFieldsBytesAndAnOperatorStopEndsTheHeartbeat) {
    motion.SetInterval(20ms);
    EXPECT_TRUE(motion.Go(kGo).Ok());
    EXPECT_EQ(Next(), kGoBytes);
    EXPECT_TRUE(robot.NothingWithin(60ms)) << "without the heartbeat Go goes once";
    EXPECT_TRUE(motion.MayBeMoving());

    motion.SetGoRepeat(true);
    motion.Go(kGo);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Next(), kGoBytes) << i;
    motion.Stop(StopCause::Operator);
    EXPECT_FALSE(motion.MayBeMoving());
    std::vector<std::string> after;
    for (std::string next = Next(); !next.empty(); next = robot.NothingWithin(100ms) ? "" : Next())
        after.push_back(next);
    // A heartbeat already on its way may arrive first; after the first stop, only stops.
    const auto firstStop = std::find(after.begin(), after.end(), kStop);
    ASSERT_NE(firstStop, after.end());
    EXPECT_TRUE(
        std::all_of(firstStop, after.end(), [](const std::string& s) { return s == kStop; }));
}

// Go keeps its bytes as the fields give them (16 and 8 bits on the wire); driving never wraps.
TEST_F(MotionControlTest, DrivingHoldsTheLimitsToWhatTheFieldsCarry) {
    EXPECT_TRUE(motion.SetLimits({40000, 300, -40000, 100}));
    EXPECT_FALSE(motion.SetLimits(kLimits));
    motion.SetLimits({40000, 300, 40000, 100});
    motion.SetEnabled(true);
    motion.SetKeys({.forward = true}, false);
    EXPECT_EQ(Next(), "S00FF7FFFS01647FFF");
}

TEST_F(MotionControlTest, ClosingWhileMovingSendsTheStop) {
    {
        MotionControl closing(session);
        closing.SetLimits(kLimits);
        closing.SetTarget(QStringLiteral("127.0.0.1:%1").arg(robot.Port()));
        closing.Go(kGo);
        EXPECT_EQ(Next(), kGoBytes);
    }
    EXPECT_EQ(Next(), kStop);
}

// The stop goes on every open link; driving itself stays on UDP.
TEST_F(MotionControlTest, TheStopAlsoGoesOverTheOpenSerialPort) {
    PseudoTerminal robotLine;
    ASSERT_TRUE(session.OpenSerial(robotLine.Path()).Ok());
    motion.SetEnabled(true);
    motion.SetKeys({.forward = true}, false);
    EXPECT_EQ(Next(), kForward);
    motion.SetKeys({}, false);
    EXPECT_EQ(Next(), kStop);
    EXPECT_EQ(robotLine.Read(18), kStop);
    EXPECT_EQ(robotLine.ReadFor(), "");
}

// A stop with no socket, or no address, is a result of its own and is reported.
TEST(MotionControlStopNotSent, IsReportedNotTakenForSent) {
    ConsoleSession session; // never listened: no socket
    MotionControl motion(session);
    QSignalSpy notSent(&motion, &MotionControl::StopNotSent);
    motion.SetTarget(QStringLiteral("127.0.0.1:4210"));
    EXPECT_EQ(motion.Stop(StopCause::Operator).error, LinkError::NoSocket);
    EXPECT_EQ(notSent.count(), 1);
}

// The operator starts typing the next robot's address while the first one moves: the stops
// go where the robot was moving, not only to the half-typed target.
TEST_F(MotionControlTest, StopsReachTheRobotThatMovedWhenTheTargetChanges) {
    RobotSocket next;
    motion.SetGoRepeat(true);
    QSignalSpy stopped(&motion, &MotionControl::Stopped);
    ASSERT_TRUE(motion.Go(kGo).Ok());
    EXPECT_EQ(Next(), kGoBytes);
    motion.SetTarget(QStringLiteral("127.0.0.1:%1").arg(next.Port()));
    EXPECT_EQ(Next(), kStop) << "the edit stops the moving robot where it was";
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.at(0).at(0).value<StopCause>(), StopCause::Retarget);
    EXPECT_FALSE(motion.MayBeMoving());
    // Stop while those stops repeat reaches both the robot that moved and the new target.
    EXPECT_TRUE(motion.Stop(StopCause::Operator).Ok());
    EXPECT_EQ(Next(), kStop);
    EXPECT_EQ(next.Next(1s).data(), kStop);
    EXPECT_TRUE(robot.NothingElseWithin(kStop, 50ms));
}

// A host name being looked up has no address yet; the stop still reaches the moving robot.
TEST_F(MotionControlTest, AStopDuringANewTargetsLookUpReachesTheMovingRobot) {
    motion.SetInterval(20ms);
    ASSERT_TRUE(motion.Go(kGo).Ok());
    EXPECT_EQ(Next(), kGoBytes);
    // Another port on this machine, by name: looked up in the background.
    motion.SetTarget(QStringLiteral("localhost:%1").arg(robot.Port() ^ 1));
    EXPECT_EQ(Next(), kStop) << "the edit stops the robot where it was";
    const LinkResult result = motion.Stop(StopCause::Operator);
    EXPECT_TRUE(result.Ok()) << "the stop reached the robot that moved";
    EXPECT_EQ(Next(), kStop);
}

struct StallRow {
    const char* name;
    void (*move)(MotionControl&);
};

class MotionStall : public MotionControlTest, public ::testing::WithParamInterface<StallRow> {};

// The console held up for a second (SIGSTOP, a frozen desktop): the robot may have stopped on
// its own meanwhile, so the steady sends do not set it moving again; they turn into stops.
TEST_P(MotionStall, ALateSteadySendIsALetGoNotAResumedMotion) {
    auto now = std::chrono::steady_clock::now();
    motion.SetClock([&now] { return now; });
    motion.SetInterval(10ms);
    motion.SetGoRepeat(true);
    motion.SetEnabled(true);
    QSignalSpy stalled(&motion, &MotionControl::StalledStop);
    GetParam().move(motion);
    const std::string moving = Next();
    ASSERT_NE(moving, kStop);
    EXPECT_EQ(Next(), moving) << "on time, the steady sends go on";
    while (robot.socket.hasPendingDatagrams()) // sent on time, before the console was held up
        robot.socket.receiveDatagram();
    now += MotionControl::kMinLateness + 1ms;
    EXPECT_EQ(Next(), kStop);
    ASSERT_EQ(stalled.count(), 1);
    EXPECT_GT(stalled.at(0).at(0).value<std::chrono::milliseconds>(), MotionControl::kMinLateness);
    EXPECT_TRUE(robot.NothingElseWithin(kStop, 100ms)) << "nothing moves until a new command";
    EXPECT_FALSE(motion.Driving());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MotionStall,
    ::testing::Values(StallRow{"GoHeartbeat", [](MotionControl& m) { m.Go(kGo); }},
                      StallRow{"DriveKeyHeld",
                               [](MotionControl& m) { m.SetKeys({.forward = true}, false); }},
                      StallRow{"DeadManHeld",
                               [](MotionControl& m) {
                                   m.SetStick({0.5, 0.0}, true);
                               }}),
    RowName());

// Set-point frames typed by hand: a stop is Stop (the heartbeat ends, driving turns off), a
// moving one is motion that closing stops.
TEST_F(MotionControlTest, SetPointsSentByHandCountAsStopOrMotion) {
    motion.SetInterval(10ms);
    motion.SetGoRepeat(true);
    motion.SetEnabled(true);
    motion.Go(kGo);
    EXPECT_EQ(Next(), kGoBytes);
    motion.NoteHandSent(SetPointContent::Stop, true);
    EXPECT_FALSE(motion.Enabled());
    std::string next = Next();
    while (next == kGoBytes) // one already on its way
        next = Next();
    EXPECT_EQ(next, kStop);
    EXPECT_TRUE(robot.NothingElseWithin(kStop, 100ms)) << "the heartbeat does not override it";

    motion.NoteHandSent(SetPointContent::None, true);
    motion.NoteHandSent(SetPointContent::Moving, false);
    EXPECT_FALSE(motion.MayBeMoving()) << "nothing moving went out";
    motion.NoteHandSent(SetPointContent::Moving, true);
    EXPECT_TRUE(motion.MayBeMoving());
    while (motion.StopRepeating())
        robot.Next(100ms);
    EXPECT_TRUE(robot.NothingWithin(30ms)) << "a moving frame by hand ends the stop's repeats";
    motion.Stop(StopCause::Closing);
    EXPECT_EQ(Next(), kStop);
}

// The rule at the robots' sockets, over every input in any order with time passing between
// them (steady sends, the stop's repeats, the console held up), two robots and the target
// moving between them, and set-points sent by hand: after a stop, nothing but stops reaches a
// robot until a new motion command (Go, a drive key newly pressed or the dead-man newly pressed
// while driving is on, a moving frame by hand, a run begun); and an explicit stop reaches every
// robot that got motion since its last stop. A run's set-points go out only while it is armed,
// and a let-go during a run is an explicit stop.
TEST_F(MotionControlTest, AfterAnyStopOnlyStopsLeaveUntilANewMotionCommand) {
    constexpr auto kPeriod = 3ms;
    auto now = std::chrono::steady_clock::now();
    motion.SetClock([&now] { return std::max(now, std::chrono::steady_clock::now()); });
    motion.SetInterval(kPeriod);
    motion.SetStopRepeatSpan(15ms);
    RobotSocket second;
    std::array<RobotSocket*, 2> robots{&robot, &second};
    const auto targetOf = [](RobotSocket* r) {
        return QStringLiteral("127.0.0.1:%1").arg(r->Port());
    };
    std::mt19937 random(11);
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    std::array<bool, 2> stopped{}; // a stop reached it and no motion command came since
    std::array<bool, 2> moved{};   // motion reached it since its last stop
    bool enabled = false;
    DriveKeys keys;
    bool deadMan = false;
    for (int step = 0; step < 500; ++step) {
        bool command = false;      // this step is a new, deliberate motion command
        bool explicitStop = false; // this step must stop every robot that moved
        switch (random() % 11) {
        case 0: {
            const DriveKeys pressed{chance(30), chance(20), chance(20), chance(20)};
            command =
                enabled && ((pressed.forward && !keys.forward) || (pressed.back && !keys.back) ||
                            (pressed.left && !keys.left) || (pressed.right && !keys.right));
            keys = pressed;
            motion.SetKeys(keys, chance(30));
            break;
        }
        case 1: {
            const bool held = chance(50);
            command = enabled && held && !deadMan;
            deadMan = held;
            motion.SetStick({static_cast<int>(random() % 201) / 100.0 - 1.0,
                             static_cast<int>(random() % 201) / 100.0 - 1.0},
                            deadMan);
            break;
        }
        case 2: // a popup, a dialog, the window losing the focus
            keys = {};
            deadMan = false;
            explicitStop = motion.RunArmed();
            motion.ReleaseAll();
            break;
        case 3:
            enabled = chance(70);
            motion.SetEnabled(enabled);
            break;
        case 4:
            motion.SetGoRepeat(chance(50));
            if (chance(30)) {
                motion.Go({700, 100, -700, 100});
                command = true;
            }
            break;
        case 5: // Stop, Escape, closing, a quit request
            motion.Stop(chance(50) ? StopCause::Operator : StopCause::Closing);
            enabled = false;
            explicitStop = true;
            break;
        case 6: // the operator edits the target
            motion.SetTarget(targetOf(robots[random() % 2]));
            break;
        case 7: // a frame sent by hand
            if (chance(50)) {
                motion.NoteHandSent(SetPointContent::Stop, true);
                enabled = false;
                explicitStop = true;
            } else {
                motion.NoteHandSent(SetPointContent::Moving, true);
                command = true;
            }
            break;
        case 9: // a run: begun deliberately, then its set-points at the drive rate
            if (chance(20)) {
                motion.BeginRun();
                command = true;
            } else {
                const bool armed = motion.RunArmed();
                const bool sent =
                    motion
                        .RunSetPoints(
                            {static_cast<std::int32_t>(random() % 1001) - 500, 100, 300, 50})
                        .has_value();
                ASSERT_TRUE(!sent || armed) << "step " << step << ": a run's set-point unarmed";
            }
            break;
        case 8: // the console held up for longer than the steady sends allow
            now = std::chrono::steady_clock::now() + MotionControl::kMinLateness * 2;
            break;
        default: // time passes: steady sends and repeats
            WaitUntil([] { return false; }, std::chrono::milliseconds(random() % 8));
            break;
        }
        if (command)
            stopped = {};
        for (std::size_t r = 0; r < robots.size(); ++r) {
            bool gotStop = false;
            while (robots[r]->socket.hasPendingDatagrams()) {
                const std::string message =
                    robots[r]->socket.receiveDatagram().data().toStdString();
                if (message == kStop) {
                    stopped[r] = gotStop = true;
                    moved[r] = false;
                } else {
                    ASSERT_FALSE(stopped[r])
                        << "step " << step << ": " << message << " after a stop at robot " << r;
                    moved[r] = true;
                }
            }
            if (explicitStop) {
                ASSERT_TRUE(gotStop || !moved[r])
                    << "step " << step << ": robot " << r << " moved and got no stop";
            }
        }
        if (!command && motion.StopRepeating()) {
            ASSERT_FALSE(motion.Driving()) << "step " << step;
        }
    }
}

} // namespace motion_control_test
} // namespace torvane::testing
