// The robot's 3-cell battery pack as its voltage divider reports it: a raw count that the
// console multiplies by 0.003902912621359 V per count.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace torvane::robot {

class BatteryModel {
public:
    // A charged pack at rest, about 12.41 V.
    static constexpr double kFullCount = 3180.0;
    // About 10.0 V (3.33 V per cell): where a real pack is cut off. The model drains no
    // further, so a simulation left running for days still reports a plausible value.
    static constexpr double kEmptyCount = 2560.0;

    // Drain in counts per hour: a little at rest (electronics), more with the motors turning,
    // in proportion to the sum of both motors' speeds. Two motors at 1500 empty the pack in
    // a bit over an hour.
    static constexpr std::chrono::hours kDrainPeriod{1};
    static constexpr double kIdleDrainCounts = 36.0;
    static constexpr double kLoadDrainCountsPerKiloSpeed = 180.0;

    // The voltage sags under load and recovers when the motors stop.
    static constexpr double kSagCountsPerKiloSpeed = 5.0;

    // Each reading differs from the model by -1, 0 or +1 count, like a real converter's
    // last bit; the sequence is fixed by the seed.
    static constexpr int kNoiseCounts = 1;

    explicit BatteryModel(std::uint32_t seed);

    // Drains the pack for `elapsed` with the motors turning at `motorLoad` speed units in
    // total (sum of absolute speeds), and takes a new reading.
    void Advance(std::chrono::nanoseconds elapsed, std::int32_t motorLoad);

    // The latest reading: rest count less the sag under the present load, plus noise.
    std::int32_t Count() const;
    double RestCount() const { return restCount_; }

private:
    std::mt19937 noiseSource_; // its output sequence is fixed by the standard
    double restCount_ = kFullCount;
    std::int32_t load_ = 0;
    int noise_ = 0;
};

} // namespace torvane::robot
