/*
 * Keeps a rest count that time and motor load drain, and derives the reported count from it by
 * subtracting sag and adding noise. Noise is drawn once per Advance, so Count calls in between
 * agree.
 */
#include "robot/battery_model.h"

#include <algorithm>
#include <cmath>

namespace torvane::robot {

namespace {
constexpr double kKiloSpeed = 1000.0;
} // namespace

BatteryModel::BatteryModel(std::uint32_t seed) : noiseSource_(seed) {}

void BatteryModel::Advance(std::chrono::nanoseconds elapsed, std::int32_t motorLoad) {
    if (elapsed > std::chrono::nanoseconds::zero()) {
        const double periods = std::chrono::duration<double>(elapsed) / kDrainPeriod;
        const double drainPerPeriod =
            kIdleDrainCounts + kLoadDrainCountsPerKiloSpeed * (load_ / kKiloSpeed);
        // The floor holds for the rest count only: at 2560 with a load of 3000 the sag is 15, so
        // Count gives 2544 to 2546.
        restCount_ = std::max(kEmptyCount, restCount_ - drainPerPeriod * periods);
    }
    load_ = std::max(motorLoad, 0);
    // Not a std::uniform_int_distribution: its results differ between standard libraries.
    const auto span = static_cast<std::uint32_t>(2 * kNoiseCounts + 1);
    // With kNoiseCounts at 1 the span is 3, so remainders 0, 1 and 2 become -1, 0 and +1.
    noise_ = static_cast<int>(noiseSource_() % span) - kNoiseCounts;
}

std::int32_t BatteryModel::Count() const {
    const double sag = kSagCountsPerKiloSpeed * (load_ / kKiloSpeed);
    return static_cast<std::int32_t>(std::lround(restCount_ - sag)) + noise_;
}

} // namespace torvane::robot
