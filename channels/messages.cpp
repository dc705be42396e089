// The exact bytes of outgoing commands: fixed-width upper-case hex, values cut to their field.
#include "channels/messages.h"

#include "channels/conversions.h"

namespace torvane {

namespace {

constexpr std::uint32_t kAccelerationMask = 0xFF; // 2 hex digits
constexpr std::uint32_t kSpeedMask = 0xFFFF;      // 4 hex digits
constexpr int kFrameValueDigits = 8;
constexpr std::size_t kFrameLength = 1 + kFrameValueDigits;

// Frame of channel "S": motor index as two digits, then acceleration and speed.
void AppendMotorFrame(std::string& message, const char* motorPrefix, std::int32_t speed,
                      std::int32_t acceleration) {
    message += motorPrefix;
    message += HexUpper(static_cast<std::uint32_t>(acceleration) & kAccelerationMask, 2);
    message += HexUpper(static_cast<std::uint32_t>(speed) & kSpeedMask, 4);
}

} // namespace

std::string ChannelValueCommand(char channel, std::int32_t value) {
    // The 32 bits zero-extended, so a negative value never grows to sixteen digits.
    const std::uint64_t bits = static_cast<std::uint32_t>(value);
    std::string message(1, channel);
    message += HexUpper(bits, kFrameValueDigits);
    return message;
}

std::string MotorSetPointCommand(std::int32_t speed0, std::int32_t acceleration0,
                                 std::int32_t speed1, std::int32_t acceleration1) {
    std::string message;
    message.reserve(2 * kFrameLength);
    AppendMotorFrame(message, "S00", speed0, acceleration0);
    AppendMotorFrame(message, "S01", speed1, acceleration1);
    return message;
}

} // namespace torvane
