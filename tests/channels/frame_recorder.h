// Test helper: a decoder whose handler writes each frame as text, so expectations read
// like a table: "V:1500:0 N:100:2" (channel, value, marker; channel code 0 shows as "\0").
#pragma once

#include "channels/channels.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace torvane::testing {

inline std::string FrameText(char channel, std::int32_t value, std::int32_t marker) {
    std::string text = channel == '\0' ? std::string("\\0") : std::string(1, channel);
    return text + ":" + std::to_string(value) + ":" + std::to_string(marker);
}

class FrameRecorder {
public:
    explicit FrameRecorder(std::int32_t frameDigits = 8)
        : decoder([this](char channel, std::int32_t value,
                         std::int32_t marker) { Record(channel, value, marker); },
                  frameDigits) {}

    // Frames recorded so far, separated by single blanks.
    const std::string& Frames() const { return frames_; }

    // Runs after each frame is recorded; tests use it to throw or to feed from the handler.
    std::function<void(char channel, std::int32_t value)> afterFrame;

    TChannels decoder;

private:
    void Record(char channel, std::int32_t value, std::int32_t marker) {
        if (!frames_.empty())
            frames_ += ' ';
        frames_ += FrameText(channel, value, marker);
        if (afterFrame)
            afterFrame(channel, value);
    }

    std::string frames_;
};

} // namespace torvane::testing
