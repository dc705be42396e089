/*
 * Unpacks the 32-bit value of a set-point frame into its motor, acceleration and speed fields.
 */
#include "robot/motor_command.h"

namespace torvane::robot {

MotorSetPoint DecodeMotorSetPoint(std::int32_t value) {
    // Unsigned, so the shift brings in zeros and the motor is 0 to 255, never negative.
    const auto bits = static_cast<std::uint32_t>(value);
    MotorSetPoint result;
    result.motor = static_cast<int>(bits >> 24);
    result.acceleration = static_cast<std::int32_t>((bits >> 16) & 0xFFu);
    // The 16-bit cast restores the sign: 0xFA24 becomes -1500.
    result.speed = static_cast<std::int16_t>(bits & 0xFFFFu);
    return result;
}

} // namespace torvane::robot
