// Decoder for the channel frame protocol: a channel letter followed by a fixed number of
// upper-case hexadecimal digits, with "*", "+" and "-" markers between frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace torvane {

class TChannels {
public:
    // Called once for each complete frame: channel byte as received, value, current marker.
    using FrameHandler = std::function<void(char channel, std::int32_t value, std::int32_t marker)>;

    TChannels(FrameHandler handler, std::int32_t frameDigits);

    // Binds the handler to a member function of `object`.
    template <class Object>
    TChannels(Object* object, void (Object::*method)(char, std::int32_t, std::int32_t),
              std::int32_t frameDigits)
        : TChannels(
              [object, method](char channel, std::int32_t value, std::int32_t marker) {
                  (object->*method)(channel, value, marker);
              },
              frameDigits) {}

    // Examines the text character by character, calling the handler for each frame that
    // completes. If the handler throws, the decoder is already idle and the characters not
    // yet examined stay pending, ahead of the next non-empty text.
    void Feed(std::string_view text);

    static bool IsFrameDigit(char c);

    std::int32_t Marker() const { return marker_; }
    // -1 when idle, otherwise the number of digits collected for the frame under way.
    std::int32_t FrameState() const { return frameState_; }
    char FrameChannel() const { return frameChannel_; }
    std::int32_t FrameDigits() const { return frameDigits_; }
    // Characters received but not yet examined (only non-empty after a handler error).
    std::string_view PendingText() const;

private:
    FrameHandler handler_;
    std::int32_t frameDigits_;
    char frameChannel_ = '\0';
    std::int32_t frameState_ = 0; // a new decoder starts in "Collecting 0" for channel code 0
    std::int32_t marker_ = 0;
    std::uint32_t digitValue_ = 0; // digits collected so far, accumulated as a number
    std::string pendingText_;
    std::size_t pendingPos_ = 0;
};

} // namespace torvane
