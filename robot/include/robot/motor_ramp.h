// One motor of the simulated robot: its speed follows the latest set-point, changing no
// faster than the commanded acceleration allows.
#pragma once

#include <chrono>
#include <cstdint>

namespace torvane::robot {

class MotorRamp {
public:
    // Each unit of commanded acceleration lets the speed change by this many speed units
    // per second: 100 (the console's start value) takes a motor from 0 to 1500 in 1.5 s,
    // 255 (the stop form) brings it from 1500 to 0 in about 0.6 s.
    static constexpr double kSpeedUnitsPerAccelerationUnit = 10.0;
    static constexpr std::chrono::seconds kAccelerationPeriod{1};

    // A new set-point; the ramp goes on from the speed the motor has now. Acceleration 0
    // holds the present speed until a later set-point with a non-zero acceleration.
    void SetTarget(std::int32_t speed, std::int32_t acceleration);

    // Moves the speed toward the set-point for `elapsed` of simulated time; never past it.
    void Advance(std::chrono::nanoseconds elapsed);

    // The speed reported in telemetry: whole speed units, rounded to nearest.
    std::int32_t Speed() const;
    std::int32_t Target() const { return target_; }
    std::int32_t Acceleration() const { return acceleration_; }

private:
    double speed_ = 0.0; // kept fractional so short steps add up exactly
    std::int32_t target_ = 0;
    std::int32_t acceleration_ = 0;
};

} // namespace torvane::robot
