#include "robot/robot_simulation.h"

#include "robot/motor_command.h"

#include <algorithm>
#include <cstdlib>

namespace torvane::robot {

RobotSimulation::RobotSimulation(std::uint32_t seed, Clock::time_point start)
    : battery_(seed), now_(start) {
    battery_.Advance(std::chrono::nanoseconds::zero(), 0);
}

bool RobotSimulation::HandleFrame(const Frame& frame) {
    if (frame.channel != kMotorSetPointChannel)
        return false;
    const MotorSetPoint setPoint = DecodeMotorSetPoint(frame.value);
    if (setPoint.motor < 0 || setPoint.motor >= kMotorCount)
        return false;
    motors_[static_cast<std::size_t>(setPoint.motor)].SetTarget(setPoint.speed,
                                                                setPoint.acceleration);
    return true;
}

void RobotSimulation::AdvanceTo(Clock::time_point now) {
    const auto elapsed = now > now_ ? now - now_ : Clock::duration::zero();
    now_ = std::max(now_, now);
    for (MotorRamp& motor : motors_)
        motor.Advance(elapsed);
    battery_.Advance(elapsed, std::abs(motors_[0].Speed()) + std::abs(motors_[1].Speed()));
}

Telemetry RobotSimulation::Sample() const {
    return {battery_.Count(), motors_[0].Speed(), motors_[1].Speed()};
}

} // namespace torvane::robot
