// Turns the bytes one link receives into channel frames; one reader per link, so text from
// one link never joins a frame begun on another.
#pragma once

#include "channels/channels.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace torvane::robot {

struct Frame {
    char channel = '\0';
    std::int32_t value = 0;

    friend bool operator==(const Frame&, const Frame&) = default;
};

class FrameReader {
public:
    FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // The frames that `bytes` completes, in order. A frame may begin in an earlier call.
    std::vector<Frame> Read(std::string_view bytes);

    // Ends a message: an incomplete frame is dropped, so the next message starts clean.
    // Used per datagram, where the console sends each message whole; without it a raw
    // text such as "R0000" would swallow the first frame of the next datagram.
    void EndMessage();

    bool FrameUnderWay() const { return decoder_.FrameState() >= 0; }

private:
    void Collect(char channel, std::int32_t value, std::int32_t marker);

    std::vector<Frame> frames_;
    TChannels decoder_;
};

} // namespace torvane::robot
