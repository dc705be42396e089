// Running a sequence through the owner of motion, on a clock the test moves: the set-point in
// force at the drive rate, sends, waits and their timeouts, and every way a run ends, each one
// followed by nothing but the repeated stops.
#include "channels/messages.h"
#include "session/console_session.h"
#include "session/motion_control.h"
#include "session/sequence_runner.h"

#include "harness/robot_socket.h"
#include "test_support/event_wait.h"
#include "test_support/row_name.h"
#include "test_support/serial_pty.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <map>
#include <memory>
#include <string>

namespace torvane::testing {
namespace sequence_runner_test {

using harness::RobotSocket;

// Runs sequences through a real session and motion control and checks the datagrams that reach a
// local UDP socket. Time inside a run follows the fixture's `now`, which moves only when a test
// moves it, while datagrams are awaited in real time, so a test can stand one millisecond before a
// step ends and still see the drive repeat its set-point. A typical test starts a run, moves the
// clock, looks for the set-point due at that moment, and then checks the stops and the reason
// given by the Ended signal.
constexpr char kStop[] = "S00FF0000S01FF0000";
// Top speeds 1500 and 1200, accelerations 100 (0x64) and 50 (0x32).
constexpr DriveLimits kLimits{1500, 100, 1200, 50};

// Reads a sequence that the test expects to be valid. An error fails the test with its description
// but does not end it: the caller then goes on with an empty sequence.
Sequence Read(const char* text) {
    SequenceReadResult result = ReadSequence(text);
    EXPECT_FALSE(result.error) << DescribeSequenceError(*result.error);
    return result.sequence.value_or(Sequence{});
}

// The exact command a run must send for these two speeds. The accelerations come from kLimits,
// since the sequences themselves name only speeds.
std::string SetPoints(std::int32_t speed0, std::int32_t speed1) {
    return MotorSetPointCommand(speed0, kLimits.acceleration0, speed1, kLimits.acceleration1);
}

// Wires a session, motion control and a runner to a socket in the robot's place, with short real
// intervals so that the tests finish quickly. Tests steer a run through `now` and `shown`, which
// the session's clock and the runner's lookup read afresh at each call, so a change counts from
// the next read without telling anyone.
class SequenceRunnerTest : public ::testing::Test {
protected:
    SequenceRunnerTest() {
        session.SetClock([this] { return now; });
        EXPECT_TRUE(session.ListenUdp(0, QStringLiteral("127.0.0.1")));
        session.SetUdpTargetHost(QStringLiteral("127.0.0.1"));
        motion.SetLimits(kLimits);
        motion.SetTarget(QStringLiteral("127.0.0.1:%1").arg(robot.Port()));
        motion.SetInterval(5ms);
        // The stops repeat for 20 ms, well under the 200 ms of silence by which
        // ExpectOnlyRepeatedStops knows that they are over.
        motion.SetStopRepeatSpan(20ms);
        runner.SetShownValues([this](char channel) -> std::optional<double> {
            // A channel without an entry gives no value rather than zero; find is used because
            // operator[] would add a zero entry.
            const auto found = shown.find(channel);
            return found == shown.end() ? std::nullopt : std::optional<double>(found->second);
        });
    }

    // The datagrams until `message` arrives; whatever came before is older set-points.
    bool Reaches(const std::string& message) {
        // The bound makes a message that never comes fail the test, though set-points keep
        // arriving. At one every 5 ms, 200 of them are about a second of driving.
        for (int i = 0; i < 200; ++i) {
            const std::string next = robot.Next(1s).data().toStdString();
            if (next == message)
                return true;
            // Empty text counts as silence for the whole second, so the wait fails at once instead
            // of trying up to 200 times.
            if (next.empty())
                return false;
        }
        return false;
    }

    UdpSender FromRobot() const { return {QHostAddress::LocalHost, robot.Port()}; }

    // After the first stop, only stops: at least the stop and a repeat, then silence.
    void ExpectOnlyRepeatedStops() {
        // Set-points sent before the end may still be queued, so they are skipped up to the first
        // stop; after it, any other datagram is a failure. A fatal assertion here leaves only this
        // helper, and the calling test goes on.
        ASSERT_TRUE(Reaches(kStop));
        int stops = 1;
        for (std::string next = robot.Next(200ms).data().toStdString(); !next.empty();
             next = robot.Next(200ms).data().toStdString()) {
            ASSERT_EQ(next, kStop) << "after " << stops << " stops";
            ++stops;
        }
        EXPECT_GE(stops, 2) << "the stop is repeated";
        EXPECT_FALSE(motion.RunArmed());
        EXPECT_FALSE(runner.Running());
    }

    // Declared before the session, whose clock reads it, so it is built first and destroyed last.
    TrafficTime now = TrafficClock::now();
    RobotSocket robot;
    ConsoleSession session;
    // Motion control takes the session, and the runner takes both, so this order builds each one
    // after what it uses and destroys it before.
    MotionControl motion{session};
    SequenceRunner runner{session, motion};
    std::map<char, double> shown;
};

TEST_F(SequenceRunnerTest, TheSetPointInForceGoesOutAtTheDriveRateOnTheSessionsClock) {
    QSignalSpy ended(&runner, &SequenceRunner::Ended);
    QSignalSpy steps(&runner, &SequenceRunner::StepChanged);
    ASSERT_EQ(runner.Start(Read("ramp m0 1000 m1 -500 over 1s\nhold 1s\nstop")), RunRefusal::None);
    EXPECT_EQ(robot.Next(1s).data().toStdString(), SetPoints(0, 0)) << "at once";
    EXPECT_EQ(robot.Next(1s).data().toStdString(), SetPoints(0, 0)) << "and again: a heartbeat";
    now += 250ms;
    // A quarter of the one-second ramp: 1000 * 0.25 = 250 and -500 * 0.25 = -125.
    EXPECT_TRUE(Reaches(SetPoints(250, -125)));
    now += 750ms;
    EXPECT_TRUE(Reaches(SetPoints(1000, -500)));
    // The ramp ended at 1 s and the hold lasts until 2 s, so the run now stands at 1.999 s and
    // must still be driving. The last millisecond brings the stop step.
    now += 999ms;
    EXPECT_EQ(robot.Next(1s).data().toStdString(), SetPoints(1000, -500));
    EXPECT_TRUE(runner.Running());
    now += 1ms;
    ExpectOnlyRepeatedStops();
    ASSERT_EQ(ended.count(), 1);
    const auto end = ended.at(0).at(0).value<RunEnd>();
    EXPECT_EQ(end.why, RunEnd::Why::StopStep);
    EXPECT_EQ(end.line, 3);
    ASSERT_EQ(steps.count(), 3);
    EXPECT_EQ(steps.at(1).at(1).toInt(), 2);
    EXPECT_EQ(steps.at(2).at(1).toInt(), 3);
}

TEST_F(SequenceRunnerTest, SendsGoToTheLinksTheyName) {
    PseudoTerminal robotLine;
    ASSERT_TRUE(session.OpenSerial(robotLine.Path()).Ok());
    // The doubled backslash leaves the escape for the sequence reader to turn into one carriage
    // return, as the three bytes expected below show.
    ASSERT_EQ(runner.Start(Read("send frame X 42\nsend raw \"hi\\r\" via both\nhold 1s\n"
                                "send frame Y 1 via serial")),
              RunRefusal::None);
    // 42 is 2A in hexadecimal, padded to eight digits. This send names no link and arrives over
    // UDP. Reading with Next instead of Reaches also checks that both sends go out before the
    // first set-point.
    EXPECT_EQ(robot.Next(1s).data().toStdString(), "X0000002A");
    EXPECT_EQ(robot.Next(1s).data().toStdString(), "hi\r");
    EXPECT_EQ(robotLine.Read(3), "hi\r");
    EXPECT_TRUE(Reaches(SetPoints(0, 0)));
    now += 1s;
    ExpectOnlyRepeatedStops();
    // The Y frame has 9 characters and kStop 18. As these 27 follow directly on "hi\r", no
    // set-point went over the serial line during the hold, yet the stop does.
    EXPECT_EQ(robotLine.Read(9 + 18).substr(0, 9 + 18), std::string("Y00000001") + kStop)
        << "the last step's send, then the run's end";
}

TEST_F(SequenceRunnerTest, AWaitMetGoesOnAndOneNotMetInTimeEndsTheRunWithTheStops) {
    QSignalSpy ended(&runner, &SequenceRunner::Ended);
    const Sequence sequence = Read("set m0 100\nwait M >= 50 timeout 500ms\nset m0 200\nhold 1s\n"
                                   "wait N < 0 timeout 300ms\nset m0 300\nhold 1s");
    shown['M'] = 10;
    // N stays at 5 for the whole test, so the second wait, for N below 0, can end only by its
    // timeout.
    shown['N'] = 5;
    ASSERT_EQ(runner.Start(sequence), RunRefusal::None);
    EXPECT_TRUE(Reaches(SetPoints(100, 0)));
    now += 200ms;
    // Exactly 50 meets the condition, as it is "at least". The wait is met at 0.2 s, ahead of its
    // 0.5 s timeout.
    shown['M'] = 50;
    EXPECT_TRUE(Reaches(SetPoints(200, 0)));
    now += 1299ms; // the hold ends at 1.2 s; the second wait times out at 1.5 s
    EXPECT_EQ(robot.Next(1s).data().toStdString(), SetPoints(200, 0));
    EXPECT_TRUE(runner.Running());
    now += 1ms;
    ExpectOnlyRepeatedStops();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).value<RunEnd>().why, RunEnd::Why::WaitTimedOut);
    EXPECT_EQ(ended.at(0).at(0).value<RunEnd>().line, 5);
}

TEST_F(SequenceRunnerTest, RepeatedBlocksRunEachTime) {
    QSignalSpy steps(&runner, &SequenceRunner::StepChanged);
    ASSERT_EQ(runner.Start(Read("repeat 2\n  ramp m1 400 over 100ms\n  ramp m1 0 over 100ms\nend")),
              RunRefusal::None);
    for (int block = 0; block < 2; ++block) {
        now += 100ms;
        // The first ramp peaks at 400 after 100 ms, and the second starts from there, so 50 ms
        // later it is halfway down at 200.
        EXPECT_TRUE(Reaches(SetPoints(0, 400))) << block;
        now += 50ms;
        EXPECT_TRUE(Reaches(SetPoints(0, 200))) << block;
        now += 50ms;
        // Only the first block is followed by a set-point of zero, from the start of the next one.
        // The second ends the run at that same moment, so stops come instead.
        if (block == 0) {
            EXPECT_TRUE(Reaches(SetPoints(0, 0))) << "the block again from its start";
        }
    }
    ExpectOnlyRepeatedStops();
    EXPECT_EQ(steps.count(), 5) << "four steps, then past the last";
}

TEST_F(SequenceRunnerTest, ARunBeyondTheLimitsOrWithALinkDownDoesNotStart) {
    // One above motor 0's top speed of 1500.
    EXPECT_EQ(runner.Start(Read("set m0 1501")), RunRefusal::BeyondLimits);
    // One frame makes the link live, and two seconds of silence then make it count as down. A link
    // never heard from does not refuse a run: other tests start theirs without receiving any
    // frame.
    session.Ingest(Link::Udp, "\nM00000001", now, FromRobot());
    now += 2s; // past the stale time
    EXPECT_EQ(runner.Start(Read("set m0 100")), RunRefusal::LinkDown);
    EXPECT_FALSE(runner.Running());
    EXPECT_TRUE(robot.NothingWithin(50ms));
}

// One way for a run to end. `end` is a plain function pointer, so the rows' lambdas can capture
// nothing and get all they act on as arguments. `cause` is compared only when `why` is Stopped.
struct EndRow {
    const char* name;
    void (*end)(SequenceRunnerTest&, MotionControl&, SequenceRunner&);
    RunEnd::Why why;
    StopCause cause;
};

// Adds the parameter through WithParamInterface because the fixture already derives from Test. The
// public methods let the rows' lambdas reach members that the fixture keeps protected.
class SequenceRunEnds : public SequenceRunnerTest, public ::testing::WithParamInterface<EndRow> {
public:
    void Ingest(const char* frames) { session.Ingest(Link::Udp, frames, now, FromRobot()); }
    void Advance(TrafficClock::duration by) { now += by; }
    RobotSocket& Robot() { return robot; }
    std::unique_ptr<SequenceRunner> other;
};

TEST_P(SequenceRunEnds, WithTheRepeatedStopsAndNothingMovingAfter) {
    QSignalSpy ended(&runner, &SequenceRunner::Ended);
    Ingest("\nM00000001"); // the UDP link live (the line feed ends the frame a decoder starts in)
    ASSERT_EQ(runner.Start(Read("ramp m0 1000 over 10s")), RunRefusal::None);
    now += 100ms;
    // 100 ms of a 10 s ramp is one hundredth of the way to 1000. The run is thus well short of its
    // own end when the row acts.
    EXPECT_TRUE(Reaches(SetPoints(10, 0)));
    GetParam().end(*this, motion, runner);
    ExpectOnlyRepeatedStops();
    ASSERT_EQ(ended.count(), 1);
    const auto end = ended.at(0).at(0).value<RunEnd>();
    EXPECT_EQ(end.why, GetParam().why);
    if (end.why == RunEnd::Why::Stopped) {
        EXPECT_EQ(end.cause, GetParam().cause);
    }
    EXPECT_EQ(end.line, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, SequenceRunEnds,
    ::testing::Values(
        EndRow{"StopOrEscape",
               [](SequenceRunnerTest&, MotionControl& m, SequenceRunner&) {
                   m.Stop(StopCause::Operator);
               },
               RunEnd::Why::Stopped, StopCause::Operator},
        EndRow{"Abort", [](SequenceRunnerTest&, MotionControl&, SequenceRunner& r) { r.Abort(); },
               RunEnd::Why::Stopped, StopCause::Operator},
        // A popup, a dialog, the window losing the keyboard.
        EndRow{"LetGo",
               [](SequenceRunnerTest&, MotionControl& m, SequenceRunner&) { m.ReleaseAll(); },
               RunEnd::Why::Stopped, StopCause::LetGo},
        EndRow{"ClosingOrQuitting",
               [](SequenceRunnerTest&, MotionControl& m, SequenceRunner&) {
                   m.Stop(StopCause::Closing);
               },
               RunEnd::Why::Stopped, StopCause::Closing},
        EndRow{"StopSentByHand",
               [](SequenceRunnerTest&, MotionControl& m, SequenceRunner&) {
                   m.NoteHandSent(SetPointContent::Stop, true);
               },
               RunEnd::Why::Stopped, StopCause::HandSent},
        EndRow{"TheConsoleHeldUp",
               [](SequenceRunnerTest&, MotionControl& m, SequenceRunner&) {
                   // Puts motion control's own clock, not the session's, one second ahead, so that
                   // it sees a long gap since it last ran.
                   const auto heldUp = std::chrono::steady_clock::now() + 1s;
                   m.SetClock([heldUp] { return heldUp; });
               },
               RunEnd::Why::Stopped, StopCause::Stalled},
        EndRow{"LinkStale",
               [](SequenceRunnerTest& test, MotionControl&, SequenceRunner&) {
                   // The cast holds because these rows are used only with SequenceRunEnds. The
                   // last frame came 100 ms before this step, so the link has then been silent for
                   // 1.1 s.
                   static_cast<SequenceRunEnds&>(test).Advance(1s);
               },
               RunEnd::Why::LinkStale, StopCause::RunEnded},
        EndRow{"Alarm",
               [](SequenceRunnerTest&, MotionControl&, SequenceRunner& r) {
                   r.AlarmRaised(QStringLiteral("M high"));
               },
               RunEnd::Why::Alarm, StopCause::RunEnded}),
    RowName());

TEST_F(SequenceRunnerTest, TheRobotsAddressChangingEndsTheRunWhereItWas) {
    QSignalSpy ended(&runner, &SequenceRunner::Ended);
    ASSERT_EQ(runner.Start(Read("set m0 500\nhold 10s")), RunRefusal::None);
    EXPECT_TRUE(Reaches(SetPoints(500, 0)));
    RobotSocket next;
    motion.SetTarget(QStringLiteral("127.0.0.1:%1").arg(next.Port()));
    // Reads from the first socket, so the stops must reach the address the run was driving, not
    // just the new one.
    ExpectOnlyRepeatedStops();
    // Stops may reach the new address, but anything else fails.
    EXPECT_TRUE(next.NothingElseWithin(kStop, 50ms)) << "no set-point for the new robot";
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).value<RunEnd>().cause, StopCause::Retarget);
}

TEST_F(SequenceRunnerTest, GoTakesOverFromARunWithoutAStop) {
    QSignalSpy ended(&runner, &SequenceRunner::Ended);
    ASSERT_EQ(runner.Start(Read("set m0 500\nhold 10s")), RunRefusal::None);
    EXPECT_TRUE(Reaches(SetPoints(500, 0)));
    motion.Go({700, 100, 700, 100});
    EXPECT_TRUE(Reaches(MotorSetPointCommand(700, 100, 700, 100)));
    // The end may be signalled after the new command has already arrived, so it is waited for.
    EXPECT_TRUE(WaitUntil([&] { return ended.count() == 1; }, 1s));
    EXPECT_EQ(ended.at(0).at(0).value<RunEnd>().why, RunEnd::Why::TakenOver);
    // 50 ms is ten drive intervals, so silence shows that neither the old run's repeated
    // set-points nor a stop follows the new command.
    EXPECT_TRUE(robot.NothingWithin(50ms)) << "Go's set-points stay in force";
}

TEST_F(SequenceRunnerTest, ARunnerGoingAwayMidRunStops) {
    // A runner of the test's own, so that it can be destroyed mid-run while motion control lives
    // on to send the stops. In the helper's checks RunArmed speaks for this run, since the
    // fixture's runner was never started.
    auto closing = std::make_unique<SequenceRunner>(session, motion);
    ASSERT_EQ(closing->Start(Read("set m0 500\nhold 10s")), RunRefusal::None);
    EXPECT_TRUE(Reaches(SetPoints(500, 0)));
    closing.reset();
    ExpectOnlyRepeatedStops();
}

} // namespace sequence_runner_test
} // namespace torvane::testing
