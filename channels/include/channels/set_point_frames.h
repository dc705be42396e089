// What a text sent by hand tells the robot's motors: the motor set-point frames it carries
// (channel "S", motor 0 or 1 in the top byte, the speed in the low 16 bits), read with the same
// decoder the robot reads them with. The console's owner of motion learns of hand-sent
// set-points through this, so a typed stop counts as Stop and a typed moving set-point as
// motion that closing and Escape must stop.
#pragma once

#include <string_view>

namespace torvane {

inline constexpr char kMotorSetPointChannel = 'S';

enum class SetPointContent {
    None,   // no set-point frame
    Stop,   // set-point frames only with speed 0
    Moving, // at least one set-point frame with a speed other than 0
};

// Reads `text` as one message, from an idle decoder: a frame that is cut short is no frame.
SetPointContent SetPointsIn(std::string_view text);

} // namespace torvane
