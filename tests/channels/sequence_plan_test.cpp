// A sequence before it runs: its check against the drive limits and its planned set-points.
#include "channels/sequence_plan.h"

#include "test_support/row_name.h"

#include "sequence_printing.h"

#include <gtest/gtest.h>

namespace torvane {
namespace sequence_plan_test {

using namespace std::chrono_literals;
using testing::PrintTo;
using testing::RowName;

// Top speeds 1500 and 1200, accelerations 100 and 50.
constexpr DriveLimits kLimits{1500, 100, 1200, 50};

// A text that can't be read fails the test but still gives an empty sequence, so the caller never
// takes a value out of an empty optional. ASSERT_FALSE can't be used here, as it returns without a
// value.
Sequence Read(const char* text) {
    SequenceReadResult result = ReadSequence(text);
    EXPECT_FALSE(result.error) << DescribeSequenceError(*result.error);
    return result.sequence.value_or(Sequence{});
}

struct CheckRow {
    const char* name;
    const char* text;
    // Empty when the sequence keeps within the limits.
    std::optional<SequenceError> error;
};

class CheckAgainstLimits : public ::testing::TestWithParam<CheckRow> {};

TEST_P(CheckAgainstLimits, RefusesTheFirstValueBeyondThem) {
    EXPECT_EQ(CheckSequence(Read(GetParam().text), kLimits), GetParam().error);
}

// A value equal to its limit passes, and speeds are held to it in both directions: -1200 is
// accepted for motor 1 and -1501 refused for motor 0. The column is that of the value, not of its
// name: in "set m0 10 m1 1201" the 1201 starts at 14. A fault within a repeated block is reported
// once, at the line where it is written.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CheckAgainstLimits,
    ::testing::Values(
        CheckRow{"AtTheLimitsEitherWay", "set m0 1500 m1 -1200 a0 100 a1 50", std::nullopt},
        CheckRow{"SpeedOneBeyond", "hold 1s\nset m0 10 m1 1201",
                 SequenceError{2, 14, "motor 1's speed is beyond its top speed of 1200"}},
        CheckRow{"ReverseSpeedBeyond", "ramp m0 -1501 over 1s",
                 SequenceError{1, 9, "motor 0's speed is beyond its top speed of 1500"}},
        CheckRow{"AccelerationBeyond", "set m0 0 a1 51",
                 SequenceError{1, 13, "motor 1's acceleration is beyond its limit of 50"}},
        CheckRow{"InARepeatedBlockAtItsLine", "repeat 3\n  ramp m1 2000 over 1s\nend",
                 SequenceError{2, 11, "motor 1's speed is beyond its top speed of 1200"}},
        CheckRow{"WaitsAndSendsAreNoSetPoints", "send frame X 99999\nwait M > 99999 timeout 1s",
                 std::nullopt}),
    RowName());

// With no top speed set, any moving step is refused rather than sent at a made-up speed.
TEST(CheckAgainstLimits, NoTopSpeedRefusesEveryMove) {
    // Standing still is within the default limits, so a speed of 0 passes where 1 is refused.
    EXPECT_FALSE(CheckSequence(Read("set m0 0 m1 0"), DriveLimits{}));
    EXPECT_TRUE(CheckSequence(Read("set m0 1"), DriveLimits{}));
}

TEST(PlanSequence, RampHoldStopWithASetAndAWait) {
    const SequencePlan plan =
        PlanSequence(Read("ramp m0 1000 m1 500 over 2s\nhold 1s\nwait M >= 900 timeout 5s\n"
                          "set m1 -500 a1 20\nhold 500ms\nstop\nhold 9s"),
                     kLimits);
    // A jump gives two points at the same time, one before and one after, as at 3000ms and 3500ms.
    // The accelerations start at the limits, 100 and 50, and stay until a step names others. The
    // set names only motor 1, so motor 0 keeps 1000 and 100. The stop brings both speeds to 0 with
    // accelerations of 255.
    const std::vector<PlannedPoint> expected{
        {0ms, {0, 100, 0, 50}},          {2000ms, {1000, 100, 500, 50}},
        {3000ms, {1000, 100, 500, 50}},  {3000ms, {1000, 100, -500, 20}},
        {3500ms, {1000, 100, -500, 20}}, {3500ms, {0, 255, 0, 255}}};
    EXPECT_EQ(plan.points, expected);
    EXPECT_EQ(plan.duration, 3500ms) << "nothing runs after a stop";
    // The wait takes no time in the plan, and its timeout is counted here instead.
    EXPECT_EQ(plan.waitsAtMost, 5000ms);
    // One entry per step, those without length included: the wait and the set both start and end
    // at 3000ms. The hold of 9s after the stop is listed too, with no length.
    const std::vector<PlannedStep> steps{{0ms, 2000ms},    {2000ms, 3000ms}, {3000ms, 3000ms},
                                         {3000ms, 3000ms}, {3000ms, 3500ms}, {3500ms, 3500ms},
                                         {3500ms, 3500ms}};
    EXPECT_EQ(plan.steps, steps);

    // A quarter of the way through the ramp of 2s: 1000 / 4 = 250 and 500 / 4 = 125.
    EXPECT_EQ(PlannedAt(plan, 500ms), (MotorSetPoints{250, 100, 125, 50}));
    EXPECT_EQ(PlannedAt(plan, 2500ms), (MotorSetPoints{1000, 100, 500, 50}));
    EXPECT_EQ(PlannedAt(plan, 3000ms), (MotorSetPoints{1000, 100, -500, 20})) << "after the jump";
    // Past the end, the last point stays in force.
    EXPECT_EQ(PlannedAt(plan, 10s), (MotorSetPoints{0, 255, 0, 255}));
}

struct RampRow {
    const char* name;
    std::int32_t from;
    std::int32_t to;
    std::chrono::milliseconds elapsed;
    std::int32_t expected;
};

class RampSpeeds : public ::testing::TestWithParam<RampRow> {};

TEST_P(RampSpeeds, AreLinearAndRounded) {
    const RampRow& row = GetParam();
    EXPECT_EQ(RampSpeed(row.from, row.to, row.elapsed, 3000ms), row.expected);
}

// All ramps last 3000ms, and times outside that range give the nearer end. A third of the way from
// 100 to 400 is 200, and the 0.5 halfway from 0 to 1 rounds up to 1. WholeField covers 65534 in
// all: after 2999ms it is about 21.8 short of 32767, which is 32745.2 and rounds to 32745.
INSTANTIATE_TEST_SUITE_P(Points, RampSpeeds,
                         ::testing::Values(RampRow{"Start", 100, 400, 0ms, 100},
                                           RampRow{"BeforeStart", 100, 400, -5ms, 100},
                                           RampRow{"AThird", 100, 400, 1000ms, 200},
                                           RampRow{"RoundedUp", 0, 1, 1500ms, 1},
                                           RampRow{"Down", 400, -400, 1500ms, 0},
                                           RampRow{"AtTheEnd", 100, 400, 3000ms, 400},
                                           RampRow{"PastTheEnd", 100, 400, 9000ms, 400},
                                           RampRow{"WholeField", -32767, 32767, 2999ms, 32745}),
                         RowName());

} // namespace sequence_plan_test
} // namespace torvane
