// A sequence as it runs on a time it is given: the set-points in force along ramps and holds,
// sends when their step comes, waits met or timed out, and how a run ends.
#include "channels/sequence_run.h"

#include "sequence_printing.h"

#include <gtest/gtest.h>

#include <map>

namespace torvane {
namespace sequence_run_test {

using namespace std::chrono_literals;

// A SequenceRun is driven on times the tests make up, so nothing depends on a clock. AdvanceTo
// passes the time since the start together with the fixture's lookup of shown values and its list
// of sends, and the tests then look at the set-points in force, the line and the end of the run.
// Within a test the times only go up, and a late call catches up on all steps that have come due.
// The comparisons are checked on their own at the end.
constexpr DriveLimits kLimits{1500, 100, 1200, 50};

// A text that can't be read fails the test and gives a run of no steps. The accelerations in force
// at the start are those of kLimits, 100 and 50.
SequenceRun RunOf(const char* text) {
    SequenceReadResult result = ReadSequence(text);
    EXPECT_FALSE(result.error) << DescribeSequenceError(*result.error);
    return SequenceRun(result.sequence.value_or(Sequence{}), kLimits);
}

class SequenceRunTest : public ::testing::Test {
protected:
    // The list of sends is not emptied between calls, so it holds everything sent since the start
    // of the test.
    void AdvanceTo(SequenceRun& run, std::chrono::milliseconds elapsed) {
        run.Advance(elapsed, shown, sends);
    }

    std::map<char, double> values;
    // Looks into values anew at each call, so a test changes what a wait sees by changing the map.
    // A channel not in the map has shown no value yet, which meets no condition.
    SequenceRun::ShownValue shown = [this](char channel) -> std::optional<double> {
        const auto found = values.find(channel);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
    std::vector<SendStep> sends;
};

TEST_F(SequenceRunTest, RampsAndHoldsFollowTheSchedule) {
    SequenceRun run = RunOf("ramp m0 1000 m1 -500 over 1s\nhold 2s\nramp m0 0 over 500ms");
    AdvanceTo(run, 0ms);
    EXPECT_EQ(run.InForce(), (MotorSetPoints{0, 100, 0, 50}));
    EXPECT_EQ(run.Line(), 1);
    AdvanceTo(run, 250ms);
    EXPECT_EQ(run.InForce(), (MotorSetPoints{250, 100, -125, 50}));
    AdvanceTo(run, 1000ms);
    // At the very end of the ramp its target is reached, and the run is already on the next line.
    EXPECT_EQ(run.InForce(), (MotorSetPoints{1000, 100, -500, 50}));
    EXPECT_EQ(run.Line(), 2);
    AdvanceTo(run, 2999ms);
    EXPECT_EQ(run.Line(), 2);
    // The third step starts at 3 s on the schedule, however late the time came.
    AdvanceTo(run, 3100ms);
    EXPECT_EQ(run.Line(), 3);
    // The ramp is 100ms into its 500ms and falls from the 1000 in force before it: 1000 - 1000 *
    // 100 / 500 = 800. Motor 1 is not named, so it keeps -500.
    EXPECT_EQ(run.InForce(), (MotorSetPoints{800, 100, -500, 50}));
    EXPECT_FALSE(run.Ended());
    AdvanceTo(run, 3500ms);
    EXPECT_EQ(run.InForce(), (MotorSetPoints{0, 100, -500, 50}));
    EXPECT_EQ(run.Ended(), SequenceEnd::Finished);
    EXPECT_EQ(run.Step(), run.Steps());
}

// The first call runs the send and the set, then stops at the hold. The second comes long after
// the end of the schedule at 1100ms and runs all that is left in one go, with the raw send added
// behind the first.
TEST_F(SequenceRunTest, StepsDueTogetherRunInOneAdvanceAndSendInOrder) {
    SequenceRun run = RunOf("send frame X 1\nset m0 300 a0 10\nhold 100ms\nsend raw \"go\" via "
                            "serial\nset m1 200\nhold 1s");
    AdvanceTo(run, 0ms);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].bytes, "X00000001");
    EXPECT_EQ(run.InForce(), (MotorSetPoints{300, 10, 0, 50}));
    AdvanceTo(run, 5000ms);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[1], (SendStep{"go", SequenceLink::Serial}));
    EXPECT_EQ(run.InForce(), (MotorSetPoints{300, 10, 200, 50}));
    EXPECT_EQ(run.Ended(), SequenceEnd::Finished);
}

// The wait starts at 0ms and has until 2000ms. 850 is below 850.5 and doesn't meet it. The value
// that does is seen at 800ms, so the hold of 1s runs from there until 1800ms, and the stop comes
// at that moment.
TEST_F(SequenceRunTest, AWaitGoesOnWhenItsConditionIsSeenAndTheScheduleFromThen) {
    SequenceRun run = RunOf("set m0 900\nwait M >= 850.5 timeout 2s\nhold 1s\nstop");
    AdvanceTo(run, 0ms);
    EXPECT_EQ(run.Line(), 2) << "no value shown yet";
    values['M'] = 850;
    AdvanceTo(run, 700ms);
    EXPECT_EQ(run.Line(), 2);
    values['M'] = 850.5;
    AdvanceTo(run, 800ms);
    EXPECT_EQ(run.Line(), 3);
    AdvanceTo(run, 1799ms);
    EXPECT_EQ(run.Line(), 3);
    AdvanceTo(run, 1800ms);
    EXPECT_EQ(run.Ended(), SequenceEnd::StopStep);
    EXPECT_EQ(run.Line(), 4) << "the stop is the step it ended at";
}

TEST_F(SequenceRunTest, AWaitNotMetInTimeEndsTheRun) {
    SequenceRun run = RunOf("hold 1s\nwait N < 0 timeout 500ms\nset m0 1000");
    values['N'] = 3;
    // The timeout counts from the start of the wait at 1000ms, not from the start of the run, so
    // it expires at exactly 1500ms.
    AdvanceTo(run, 1499ms);
    EXPECT_FALSE(run.Ended());
    AdvanceTo(run, 1500ms);
    EXPECT_EQ(run.Ended(), SequenceEnd::WaitTimedOut);
    EXPECT_EQ(run.Line(), 2);
    EXPECT_EQ(run.InForce(), (MotorSetPoints{0, 100, 0, 50})) << "nothing after it ran";
    // A run that has ended stays as it is, however far the time goes on.
    AdvanceTo(run, 9000ms);
    EXPECT_EQ(run.Line(), 2);
}

TEST_F(SequenceRunTest, RepeatedBlocksRunEachTime) {
    SequenceRun run = RunOf("repeat 3\n  set m0 100\n  hold 1s\n  set m0 0\n  hold 1s\nend");
    std::vector<std::int32_t> speeds;
    // Each repetition lasts 2s, which is four samples: two at 100 and two at 0. Three of them fill
    // 12 of the 14 samples. The last two are taken at and after the end at 6s, where the 0 of the
    // last set stays in force. A sample right on a step's start already shows that step.
    for (auto t = 0ms; t < 7s; t += 500ms) {
        AdvanceTo(run, t);
        speeds.push_back(run.InForce().speed0);
    }
    EXPECT_EQ(speeds,
              (std::vector<std::int32_t>{100, 100, 0, 0, 100, 100, 0, 0, 100, 100, 0, 0, 0, 0}));
    EXPECT_EQ(run.Ended(), SequenceEnd::Finished);
}

// Equal values tell the strict comparisons from those that allow equality.
TEST(Comparisons, MeetTheirConditions) {
    EXPECT_TRUE(Meets(1, Comparison::Less, 2));
    EXPECT_FALSE(Meets(2, Comparison::Less, 2));
    EXPECT_TRUE(Meets(2, Comparison::LessOrEqual, 2));
    EXPECT_FALSE(Meets(2, Comparison::Greater, 2));
    EXPECT_TRUE(Meets(3, Comparison::Greater, 2));
    EXPECT_TRUE(Meets(2, Comparison::GreaterOrEqual, 2));
    EXPECT_FALSE(Meets(1.5, Comparison::GreaterOrEqual, 2));
    EXPECT_TRUE(Meets(2, Comparison::Equal, 2));
    EXPECT_TRUE(Meets(2.5, Comparison::NotEqual, 2));
    EXPECT_FALSE(Meets(2, Comparison::NotEqual, 2));
}

} // namespace sequence_run_test
} // namespace torvane
