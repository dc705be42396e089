// Channel frames as the robot sends them, written independently of the console's own encoder so
// that a benchmark checks the console rather than agreeing with it.
#pragma once

#include <cstdint>
#include <string>

namespace torvane::bench {

constexpr std::size_t kFrameBytes = 9; // channel letter and eight hex digits

// Appends one frame: `channel`, then `value` as eight upper-case hexadecimal digits.
void AppendFrame(std::string& text, char channel, std::uint32_t value);

// The channel of frame number `index` in a telemetry stream: motor 0, motor 1, battery, in turn.
inline char StreamChannel(std::uint64_t index) {
    return "MNV"[index % 3];
}

// Frames `first` .. `first + count - 1` of that stream back to back, each carrying its own
// index as its value (so every frame changes its readout).
std::string FrameStream(std::uint64_t first, std::uint64_t count);

} // namespace torvane::bench
