#include "channels/set_point_frames.h"

#include "channels/channels.h"

#include <cstdint>

namespace torvane {

SetPointContent SetPointsIn(std::string_view text) {
    constexpr std::uint32_t kSpeedMask = 0xFFFF;
    constexpr int kMotorShift = 24;
    constexpr std::uint32_t kMotorCount = 2;
    SetPointContent content = SetPointContent::None;
    TChannels decoder(
        [&content](char channel, std::int32_t value, std::int32_t) {
            const auto bits = static_cast<std::uint32_t>(value);
            // Only motors 0 and 1 exist; the robot ignores a frame for any other.
            if (channel != kMotorSetPointChannel || (bits >> kMotorShift) >= kMotorCount)
                return;
            if ((bits & kSpeedMask) != 0)
                content = SetPointContent::Moving;
            else if (content == SetPointContent::None)
                content = SetPointContent::Stop;
        },
        kFrameDigits);
    // Idle first, as a robot that has just read a whole message is.
    decoder.DropFrameUnderWay();
    decoder.Feed(text);
    return content;
}

} // namespace torvane
