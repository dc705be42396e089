/*
 * Builds frames of one letter and eight hex digits, singly or as a numbered stream.
 */
#include "support/frame_text.h"

namespace torvane::bench {

void AppendFrame(std::string& text, char channel, std::uint32_t value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    char frame[kFrameBytes];
    frame[0] = channel;
    // Filled from the last digit back, lowest four bits first: 0xC6E puts E at 8, 6 at 7, C at 6,
    // then zeros.
    for (int digit = 8; digit >= 1; --digit) {
        frame[digit] = kDigits[value & 0xF];
        value >>= 4;
    }
    text.append(frame, kFrameBytes);
}

std::string FrameStream(std::uint64_t first, std::uint64_t count) {
    std::string text;
    text.reserve(count * kFrameBytes);
    for (std::uint64_t index = first; index < first + count; ++index)
        AppendFrame(text, StreamChannel(index), static_cast<std::uint32_t>(index));
    return text;
}

} // namespace torvane::bench
