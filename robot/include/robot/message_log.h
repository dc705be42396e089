// The robot's account of what it received, one line per message, for its standard output.
#pragma once

#include "robot/frame_reader.h"

#include <string>
#include <string_view>
#include <vector>

namespace torvane::robot {

// Received bytes in quotes, readable whatever they are: printable ASCII as is, quote and
// backslash escaped, CR, LF and tab as \r \n \t, any other byte as \xHH.
std::string QuotedBytes(std::string_view bytes);

// What the robot made of one frame, e.g. "motor 0: speed 1500, acceleration 100".
std::string DescribeFrame(const Frame& frame);

// What became of bytes after the last complete frame of a message.
enum class Remainder {
    kNone,          // nothing, or bytes that are no part of a frame
    kFrameUnderWay, // the start of a frame that a later read may finish
    kFrameDropped,  // the start of a frame that ended with its datagram
};

// "<source> <quoted bytes> -> <each frame described>", then the remainder when there is one;
// "no frame" when there is neither.
std::string DescribeMessage(std::string_view source, std::string_view bytes,
                            const std::vector<Frame>& frames, Remainder remainder);

} // namespace torvane::robot
