#include "channels/messages.h"

#include "channels/conversions.h"

namespace torvane {

std::string ChannelValueCommand(char channel, std::int32_t value) {
    return std::string(1, channel) + HexUpper(static_cast<std::uint32_t>(value), 8);
}

std::string MotorSetPointCommand(std::int32_t speed0, std::int32_t acceleration0,
                                 std::int32_t speed1, std::int32_t acceleration1) {
    auto one = [](int motor, std::int32_t speed, std::int32_t acceleration) {
        return "S0" + std::to_string(motor) +
               HexUpper(static_cast<std::uint32_t>(acceleration) & 0xFFu, 2) +
               HexUpper(static_cast<std::uint32_t>(speed) & 0xFFFFu, 4);
    };
    return one(0, speed0, acceleration0) + one(1, speed1, acceleration1);
}

} // namespace torvane
