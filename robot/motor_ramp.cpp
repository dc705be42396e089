/*
 * Moves a motor's speed in a straight line toward its target: SetTarget only stores the command,
 * and Advance does the moving.
 */
#include "robot/motor_ramp.h"

#include <cmath>

namespace torvane::robot {

void MotorRamp::SetTarget(std::int32_t speed, std::int32_t acceleration) {
    target_ = speed;
    acceleration_ = acceleration;
}

void MotorRamp::Advance(std::chrono::nanoseconds elapsed) {
    if (elapsed <= std::chrono::nanoseconds::zero())
        return;
    const double periods = std::chrono::duration<double>(elapsed) / kAccelerationPeriod;
    // Acceleration 100 over 20 ms allows 100 * 10 * 0.02 = 20 speed units.
    const double maxChange = acceleration_ * kSpeedUnitsPerAccelerationUnit * periods;
    const double gap = target_ - speed_;
    // With acceleration 0 the allowed change is 0, so the speed stays where it is.
    if (std::abs(gap) <= maxChange)
        speed_ = target_; // exact, so a reached set-point reads back unchanged
    else
        speed_ += std::copysign(maxChange, gap);
}

std::int32_t MotorRamp::Speed() const {
    return static_cast<std::int32_t>(std::lround(speed_));
}

} // namespace torvane::robot
