// The motor ramp stepped by hand: rate set by the acceleration, no overshoot, either sign.
#include "robot/motor_ramp.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace torvane::robot {
namespace motor_ramp_test {

using torvane::testing::PrintTo;

using namespace std::chrono_literals;

// Long enough for any ramp of this file to finish.
constexpr std::chrono::seconds kSettle{60};

// Brings a fresh ramp to a chosen speed through its public calls. At 255 the speed changes by 2550
// units per second, so the 60 s of kSettle cover 153000 units, far beyond the largest start used
// here. The returned ramp still has `speed` as its target and 255 as its acceleration, so a test
// must set a new target before it advances.
MotorRamp RampAt(std::int32_t speed) {
    MotorRamp ramp;
    ramp.SetTarget(speed, 255);
    ramp.Advance(kSettle);
    return ramp;
}

struct RampCase {
    std::string name;
    std::int32_t startSpeed;
    std::int32_t target;
    std::int32_t acceleration;
    std::chrono::milliseconds elapsed;
    std::int32_t expectedSpeed;
};

class MotorRampTable : public ::testing::TestWithParam<RampCase> {};

// Each row is one ramp taken in a single step. ReversesThroughZero: 1000 - 10 * 100 * 1.5 = -500,
// with no pause at zero. StopFormHalfway: 1500 - 2550 * 0.5 = 225; after 600 ms the ramp could
// cover 1530, so it has to be held at 0.
TEST_P(MotorRampTable, SpeedAfterElapsedTime) {
    const RampCase& c = GetParam();
    MotorRamp ramp = RampAt(c.startSpeed);
    // The expected speed makes sense only from the right start, so a wrong start ends the row
    // here.
    ASSERT_EQ(ramp.Speed(), c.startSpeed);
    ramp.SetTarget(c.target, c.acceleration);
    ramp.Advance(c.elapsed);
    EXPECT_EQ(ramp.Speed(), c.expectedSpeed);
}

// Acceleration a changes the speed by 10 * a units per second.
INSTANTIATE_TEST_SUITE_P(
    Ramps, MotorRampTable,
    ::testing::Values(RampCase{"UpFromRestHalfway", 0, 1500, 100, 500ms, 500},
                      RampCase{"UpFromRestReachesTargetOnTime", 0, 1500, 100, 1500ms, 1500},
                      RampCase{"StopsAtTargetLongAfter", 0, 1500, 100, 10s, 1500},
                      RampCase{"SlowAcceleration", 0, 1500, 1, 2s, 20},
                      RampCase{"NegativeFromRest", 0, -1500, 100, 500ms, -500},
                      RampCase{"NegativeReachesTarget", 0, -1500, 100, 3s, -1500},
                      RampCase{"ReversesThroughZero", 1000, -1000, 100, 1500ms, -500},
                      RampCase{"SlowsDownTowardLowerTarget", 1500, 500, 50, 1s, 1000},
                      RampCase{"StopFormHalfway", 1500, 0, 255, 500ms, 225},
                      RampCase{"StopFormReachesZero", 1500, 0, 255, 600ms, 0},
                      RampCase{"StopFromReverse", -1500, 0, 255, 600ms, 0},
                      RampCase{"ZeroAccelerationHoldsSpeed", 700, 1500, 0, 10s, 700},
                      RampCase{"FullScaleTarget", 0, 32767, 255, 1s, 2550},
                      RampCase{"FullScaleNegativeTarget", 0, -32768, 255, 20s, -32768},
                      RampCase{"NoTimeNoChange", 300, 1500, 255, 0ms, 300}),
    torvane::testing::RowName());

struct StepCase {
    std::string name;
    std::chrono::milliseconds step;
};

class MotorRampSteps : public ::testing::TestWithParam<StepCase> {};

// Whatever the tick, the speed moves one way only, never passes the set-point, and is where
// one long step would have put it.
TEST_P(MotorRampSteps, MonotonicNoOvershootAndStepIndependent) {
    // At 37 the speed changes by 370 units per second. From 800 that leaves about 60 after 2 s,
    // still far from -1234, so the short ticks are compared in mid-ramp. A 1 ms tick is worth 0.37
    // units: a ramp that dropped fractions at each step would never move.
    constexpr std::int32_t kTarget = -1234;
    constexpr std::int32_t kAcceleration = 37;
    constexpr std::chrono::milliseconds kTotal{2000};
    const std::chrono::milliseconds step = GetParam().step;

    MotorRamp stepped = RampAt(800);
    MotorRamp single = RampAt(800);
    stepped.SetTarget(kTarget, kAcceleration);
    single.SetTarget(kTarget, kAcceleration);

    // Starts at the speed before the first step, so that step is checked for direction too.
    std::int32_t previous = stepped.Speed();
    auto elapsed = std::chrono::milliseconds::zero();
    while (elapsed < kTotal) {
        stepped.Advance(step);
        elapsed += step;
        // The target lies below the start, so the right direction is down and the target is the
        // lower bound.
        EXPECT_LE(stepped.Speed(), previous) << "at " << elapsed.count() << " ms";
        EXPECT_GE(stepped.Speed(), kTarget) << "at " << elapsed.count() << " ms";
        previous = stepped.Speed();
    }
    // Uses the time really stepped, not kTotal: seven steps of 333 ms make 2331 ms, and the 10 s
    // step overruns 2 s by far.
    single.Advance(elapsed);
    // One unit of slack for rounding in mid-ramp; the final speed below must be exact.
    EXPECT_NEAR(stepped.Speed(), single.Speed(), 1);
    stepped.Advance(kSettle);
    EXPECT_EQ(stepped.Speed(), kTarget);
}

INSTANTIATE_TEST_SUITE_P(Ticks, MotorRampSteps,
                         ::testing::Values(StepCase{"OneMillisecond", 1ms},
                                           StepCase{"SevenMilliseconds", 7ms},
                                           StepCase{"FiftyMilliseconds", 50ms},
                                           StepCase{"ThirdOfASecond", 333ms},
                                           StepCase{"TenSeconds", 10s}),
                         torvane::testing::RowName());

// 500 ms at 100 gives 500, then 500 ms at 200 takes off 1000 and gives -500. A ramp that restarted
// from zero on a new set-point would show -1000.
TEST(MotorRamp, NewSetPointContinuesFromPresentSpeed) {
    MotorRamp ramp;
    ramp.SetTarget(1500, 100);
    ramp.Advance(500ms);
    ASSERT_EQ(ramp.Speed(), 500);
    ramp.SetTarget(-1500, 200);
    ramp.Advance(500ms);
    EXPECT_EQ(ramp.Speed(), -500);
    EXPECT_EQ(ramp.Target(), -1500);
    EXPECT_EQ(ramp.Acceleration(), 200);
}

// Taken at face value, -1 s at this rate would move the speed to -1000, away from the target.
TEST(MotorRamp, NegativeElapsedTimeChangesNothing) {
    MotorRamp ramp;
    ramp.SetTarget(1500, 100);
    ramp.Advance(-1s);
    EXPECT_EQ(ramp.Speed(), 0);
}

} // namespace motor_ramp_test
} // namespace torvane::robot
