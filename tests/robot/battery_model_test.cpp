// The battery model: a plausible 3-cell reading that drains slowly, sags under load and
// repeats exactly for a seed.
#include "robot/battery_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <vector>

namespace torvane::robot {
namespace battery_model_test {

using namespace std::chrono_literals;

// The console's default factor from raw count to volts.
constexpr double kVoltsPerCount = 0.003902912621359;
constexpr std::chrono::milliseconds kTick{50}; // 20 readings per second
// The load is both motors' speeds added together: 1500 + 1500.
constexpr std::int32_t kBothMotorsAt1500 = 3000;

double Volts(std::int32_t count) {
    return count * kVoltsPerCount;
}

// Builds a new model on each call, so two calls with equal arguments begin from the same state and
// can be compared reading by reading.
std::vector<std::int32_t> Readings(std::uint32_t seed, int count, std::int32_t load) {
    BatteryModel battery(seed);
    std::vector<std::int32_t> readings;
    for (int i = 0; i < count; ++i) {
        battery.Advance(kTick, load);
        readings.push_back(battery.Count());
    }
    return readings;
}

TEST(BatteryModel, StartsAsAChargedThreeCellPack) {
    BatteryModel battery(1);
    // No time passes, so the reading shows the full pack: 12.4 V is about 3177 counts, and the
    // tolerance of 0.05 V leaves about 13 counts for noise.
    battery.Advance(0s, 0);
    EXPECT_NEAR(Volts(battery.Count()), 12.4, 0.05);
}

TEST(BatteryModel, DrainsAFractionOfACountPerSecondAtRest) {
    BatteryModel battery(1);
    battery.Advance(1min, 0);
    // Taken from the rest count, since noise in Count() could mask a drop this small.
    const double drop = BatteryModel::kFullCount - battery.RestCount();
    EXPECT_GT(drop, 0.0);
    EXPECT_LT(drop, 60.0 * 0.5) << "more than half a count per second";
}

TEST(BatteryModel, DrainsFasterWithTheMotorsTurning) {
    BatteryModel resting(1);
    BatteryModel driving(1);
    driving.Advance(0s, kBothMotorsAt1500);
    // 600 steps of one second for both models, so the load alone makes the difference. The 10
    // counts asked for below are about 0.04 V.
    for (auto t = 0s; t < 10min; t += 1s) {
        resting.Advance(1s, 0);
        driving.Advance(1s, kBothMotorsAt1500);
    }
    EXPECT_LT(driving.RestCount(), resting.RestCount() - 10.0);
    EXPECT_GT(Volts(static_cast<std::int32_t>(driving.RestCount())), 11.5)
        << "ten minutes of driving should not nearly empty the pack";
}

TEST(BatteryModel, SagsUnderLoadAndRecovers) {
    BatteryModel loaded(7);
    BatteryModel unloaded(7);
    loaded.Advance(0s, kBothMotorsAt1500);
    unloaded.Advance(0s, 0);
    // Same seed, same draws: the difference is the sag alone.
    EXPECT_EQ(unloaded.Count() - loaded.Count(),
              std::lround(BatteryModel::kSagCountsPerKiloSpeed * kBothMotorsAt1500 / 1000.0));
    // Both models go through the same calls, which keeps their noise in step. An extra reading on
    // one side would make the counts differ by noise as well as by sag.
    loaded.Advance(0s, 0);
    unloaded.Advance(0s, 0);
    EXPECT_EQ(loaded.Count(), unloaded.Count());
}

TEST(BatteryModel, StaysPlausibleWhenRunForDays) {
    BatteryModel battery(3);
    battery.Advance(0s, kBothMotorsAt1500);
    // The limit of 9.8 V applies to the loaded reading, sag and noise included, so it is checked
    // every hour and not just at the end.
    for (int hour = 0; hour < 72; ++hour) {
        battery.Advance(1h, kBothMotorsAt1500);
        EXPECT_GE(Volts(battery.Count()), 9.8) << "after " << hour + 1 << " h";
    }
    // Exact equality: the drain stops at the empty count, however long the load goes on.
    EXPECT_EQ(battery.RestCount(), BatteryModel::kEmptyCount);
}

TEST(BatteryModel, ReadingsMoveByNoiseOnlyFromTickToTick) {
    // 20 readings a second for 600 seconds: 12000 readings.
    const std::vector<std::int32_t> readings = Readings(5, 20 * 60 * 10, 0); // ten minutes
    std::set<std::int32_t> steps;
    for (std::size_t i = 1; i < readings.size(); ++i)
        steps.insert(readings[i] - readings[i - 1]);
    // Noise of up to kNoiseCounts either way lets two neighbouring readings differ by twice that.
    // The drain can take one count more, but only downwards, hence the extra 1 on this side alone.
    EXPECT_GE(*steps.begin(), -2 * BatteryModel::kNoiseCounts - 1);
    EXPECT_LE(*steps.rbegin(), 2 * BatteryModel::kNoiseCounts);
    EXPECT_GT(steps.size(), 1U) << "the readings carry no noise at all";
}

TEST(BatteryModel, NoiseIsFixedBySeed) {
    EXPECT_EQ(Readings(42, 500, 0), Readings(42, 500, 0));
    // Without this a model that ignored its seed would pass.
    EXPECT_NE(Readings(42, 500, 0), Readings(43, 500, 0));
}

} // namespace battery_model_test
} // namespace torvane::robot
