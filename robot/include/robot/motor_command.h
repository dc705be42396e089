// The fields of an "S" frame, the motor set-point the console sends for one motor.
#pragma once

#include "channels/set_point_frames.h"

#include <cstdint>

namespace torvane::robot {

using torvane::kMotorSetPointChannel;
inline constexpr int kMotorCount = 2;

struct MotorSetPoint {
    int motor = 0;                 // bits 31-24; only 0 and 1 name a motor
    std::int32_t acceleration = 0; // bits 23-16, 0..255
    std::int32_t speed = 0;        // bits 15-0, a signed 16-bit number
};

MotorSetPoint DecodeMotorSetPoint(std::int32_t value);

} // namespace torvane::robot
