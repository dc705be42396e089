#include "robot/frame_reader.h"

#include <utility>

namespace torvane::robot {

namespace {
// Any byte that is neither a channel, a digit nor a marker: it ends a frame under way.
constexpr std::string_view kFrameBreak = "\n";
} // namespace

FrameReader::FrameReader() : decoder_(this, &FrameReader::Collect, kFrameDigits) {
    // A new decoder behaves as if a frame had just begun, which would cost the first
    // channel letter received; starting idle keeps the first command.
    EndMessage();
}

std::vector<Frame> FrameReader::Read(std::string_view bytes) {
    decoder_.Feed(bytes);
    return std::exchange(frames_, {});
}

void FrameReader::EndMessage() {
    decoder_.Feed(kFrameBreak);
    frames_.clear();
}

void FrameReader::Collect(char channel, std::int32_t value, std::int32_t /*marker*/) {
    frames_.push_back({channel, value});
}

} // namespace torvane::robot
