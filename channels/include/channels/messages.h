// The exact bytes of the commands the console sends to the robot.
#pragma once

#include <cstdint>
#include <string>

namespace torvane {

// One frame: the channel byte, then the value's 32 bits as eight upper-case hex digits.
std::string ChannelValueCommand(char channel, std::int32_t value);

// Two "S" frames, motor 0 first: "S0<m>", acceleration's low 8 bits as 2 digits, speed's low
// 16 bits as 4 digits.
std::string MotorSetPointCommand(std::int32_t speed0, std::int32_t acceleration0,
                                 std::int32_t speed1, std::int32_t acceleration1);

// The stop form: speed 0 and acceleration 255 for both motors.
inline constexpr std::int32_t kStopAcceleration = 255;

} // namespace torvane
