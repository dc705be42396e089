// What the operator holds, turned into motor set-points for a two-motor robot.
#include "channels/drive_mix.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvane {
namespace drive_mix_test {

using testing::RowName;

// Top speed and acceleration of motor 0, then of motor 1. The two motors get different numbers so
// that swapped motors or fields show up in the results.
constexpr DriveLimits kLimits{1500, 100, 1200, 50};

struct KeyRow {
    const char* name;
    DriveKeys keys;
    double scale;
    MotorSetPoints expected;
};

class DriveByKeys : public ::testing::TestWithParam<KeyRow> {};

// Runs the whole path from held keys to demand to set-points, so the rows pin down both steps
// together.
TEST_P(DriveByKeys, GiveTheSetPoints) {
    const KeyRow& row = GetParam();
    EXPECT_EQ(MixDrive(DemandFromKeys(row.keys), kLimits, row.scale), row.expected);
}

// Set-points read speed and acceleration for the left motor, then for the right. Accelerations
// stay as given even at rest. In the fine rows only the speeds shrink, to a quarter: 1500 becomes
// 375 and 1200 becomes 300.
INSTANTIATE_TEST_SUITE_P(
    Keys, DriveByKeys,
    ::testing::Values(
        KeyRow{"Nothing", {}, 1.0, {0, 100, 0, 50}},
        KeyRow{"Forward", {.forward = true}, 1.0, {1500, 100, 1200, 50}},
        KeyRow{"Back", {.back = true}, 1.0, {-1500, 100, -1200, 50}},
        // Turning on the spot: the left motor backs, the right one drives.
        KeyRow{"Left", {.left = true}, 1.0, {-1500, 100, 1200, 50}},
        KeyRow{"Right", {.right = true}, 1.0, {1500, 100, -1200, 50}},
        // Blended: the outer motor at its top speed, the inner one stopped.
        KeyRow{"ForwardLeft", {.forward = true, .left = true}, 1.0, {0, 100, 1200, 50}},
        KeyRow{"BackRight", {.back = true, .right = true}, 1.0, {0, 100, -1200, 50}},
        KeyRow{"OppositesCancel", {true, true, true, true}, 1.0, {0, 100, 0, 50}},
        KeyRow{"FineForward", {.forward = true}, kFineDriveScale, {375, 100, 300, 50}},
        KeyRow{"FineLeft", {.left = true}, kFineDriveScale, {-375, 100, 300, 50}}),
    RowName());

struct StickRow {
    const char* name;
    // The y axis grows downwards, so pushing the stick up gives a negative y and a positive
    // forward demand.
    double x, y, deadZone;
    DriveDemand expected;
};

class DriveByStick : public ::testing::TestWithParam<StickRow> {};

TEST_P(DriveByStick, GivesTheDemand) {
    const StickRow& row = GetParam();
    const DriveDemand demand = DemandFromStick(row.x, row.y, row.deadZone);
    // A tolerance is needed because rescaling past the dead zone, such as (0.6 - 0.2) / (1 - 0.2),
    // need not come out as exactly 0.5.
    EXPECT_NEAR(demand.forward, row.expected.forward, 1e-9);
    EXPECT_NEAR(demand.turn, row.expected.turn, 1e-9);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The edge of the dead zone still counts as rest, and the demand grows from 0 there to 1 at full
// deflection, without a jump. A corner push of (1, -1) has length 1.414 and is brought back to
// length 1, about 0.707 on each axis.
INSTANTIATE_TEST_SUITE_P(
    Stick, DriveByStick,
    ::testing::Values(
        StickRow{"Rest", 0, 0, 0.2, {0, 0}}, StickRow{"InsideTheDeadZone", 0.1, -0.15, 0.2, {0, 0}},
        StickRow{"OnTheDeadZoneEdge", 0, -0.2, 0.2, {0, 0}},
        StickRow{"FullForwardIsUp", 0, -1, 0.2, {1, 0}},
        StickRow{"HalfwayPastTheEdge", 0, 0.6, 0.2, {-0.5, 0}},
        StickRow{"FullRight", 1, 0, 0.2, {0, 1}},
        StickRow{"CornerStaysWithinReach", 1, -1, 0.2, {1 / std::sqrt(2.0), 1 / std::sqrt(2.0)}},
        StickRow{"OutOfRangeAxesClamped", 5, 0, 0.2, {0, 1}},
        StickRow{"NotANumberIsRest", kNaN, kNaN, 0.2, {0, 0}}),
    RowName());

// Some demands, 3.0 and -7.0, lie outside -1 to 1 on purpose: the mix itself must hold the speed
// and not rely on its caller.
TEST(DriveMix, NeverAsksMoreThanTheTopSpeedAndTakesTheAccelerations) {
    for (const double forward : {-1.0, -0.4, 0.0, 0.7, 1.0, 3.0}) {
        for (const double turn : {-1.0, -0.3, 0.0, 0.5, 1.0, -7.0}) {
            const MotorSetPoints points = MixDrive({forward, turn}, kLimits, 1.0);
            EXPECT_LE(std::abs(points.speed0), 1500) << forward << ' ' << turn;
            EXPECT_LE(std::abs(points.speed1), 1200) << forward << ' ' << turn;
            EXPECT_EQ(points.acceleration0, 100);
            EXPECT_EQ(points.acceleration1, 50);
        }
    }
    // Not-a-number in the demand and the scale must mean standstill, since converting it to an
    // integer is undefined. The parentheses around the expected value keep the macro from
    // splitting it at its commas.
    EXPECT_EQ(MixDrive({kNaN, kNaN}, kLimits, kNaN), (MotorSetPoints{0, 100, 0, 50}));
}

// A set-point past what its field carries would wrap on the wire: 40000 would go out as -25536,
// full reverse.
struct FieldRow {
    const char* name;
    DriveLimits limits;
    DriveDemand demand;
    MotorSetPoints expected;
};

class DriveWithinFields : public ::testing::TestWithParam<FieldRow> {};

// Full scale is used, so nothing but the field limits can lower the speeds.
TEST_P(DriveWithinFields, NeverWraps) {
    const FieldRow& row = GetParam();
    EXPECT_EQ(MixDrive(row.demand, row.limits, 1.0), row.expected);
}

// Speeds are held to 32767 either way, not to -32768: backing at that top speed would need +32768,
// which a signed 16-bit field cannot carry. A negative top speed turns the motor the other way for
// the same demand. Accelerations are held to 0 through 255. The smallest int is written as a
// subtraction because 2147483648 does not fit an int literal.
INSTANTIATE_TEST_SUITE_P(
    Limits, DriveWithinFields,
    ::testing::Values(
        FieldRow{
            "TopSpeedPastTheField", {40000, 100, 40000, 100}, {1, 0}, {32767, 100, 32767, 100}},
        FieldRow{"BackAtTheLowestTopSpeed",
                 {-32768, 100, -32768, 100},
                 {-1, 0},
                 {32767, 100, 32767, 100}},
        FieldRow{"HugeNegativeTopSpeed", {-2147483647 - 1, 0, 1, 0}, {1, 0}, {-32767, 0, 1, 0}},
        FieldRow{
            "AccelerationsHeldToEightBits", {1000, 300, 1000, -5}, {1, 0}, {1000, 255, 1000, 0}},
        FieldRow{"InRangeUnchanged", {32767, 255, -32767, 0}, {1, 0}, {32767, 255, -32767, 0}}),
    RowName());

TEST(DriveMix, HeldToFieldsKeepsWhatFits) {
    // A negative top speed within range keeps its sign; it is neither raised to 0 nor made
    // positive.
    EXPECT_EQ(HeldToFields({1500, 100, -1200, 50}).topSpeed1, -1200);
    // Each of the four values lies just or far outside its field, and each moves to the nearest
    // end it may have.
    const DriveLimits held = HeldToFields({70000, 256, -70000, -1});
    EXPECT_EQ(held.topSpeed0, 32767);
    EXPECT_EQ(held.acceleration0, 255);
    EXPECT_EQ(held.topSpeed1, -32767);
    EXPECT_EQ(held.acceleration1, 0);
}

} // namespace drive_mix_test
} // namespace torvane
