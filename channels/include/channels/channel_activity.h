// What came on each channel of each link: the last raw value and marker, when, how many frames
// a second and in all. Fed per frame in constant time; read at display rate for the "Channels"
// page. Times come from the caller's clock; nothing here reads a clock.
#pragma once

#include "channels/channel_map.h"
#include "channels/recording_format.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace torvane {

struct ChannelActivityFigures {
    RecordLink link = RecordLink::Serial;
    char letter = '\0';
    std::int32_t raw = 0; // the last frame's
    std::int32_t marker = 0;
    std::uint64_t frames = 0;                  // since the first
    std::uint64_t framesPerSecond = 0;         // over the last whole second (as LinkHealth)
    std::chrono::steady_clock::duration age{}; // since the last frame; never negative
};

class ChannelActivity {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // A frame of a channel letter (G-Z, g-z); anything else is not a channel and is left out.
    void Seen(RecordLink link, char letter, std::int32_t raw, std::int32_t marker, TimePoint time);

    // Every channel and link seen, channels in the map's order (G-Z, g-z), serial before UDP.
    std::vector<ChannelActivityFigures> Figures(TimePoint now) const;
    // How many channel and link pairs were seen: grows as channels are discovered.
    std::size_t Count() const { return count_; }

private:
    static constexpr int kTenths = 10; // the rate's window, and one more for the tenth filling
    using Tenth = std::chrono::duration<std::int64_t, std::deci>;

    struct Entry {
        bool seen = false;
        std::int32_t raw = 0;
        std::int32_t marker = 0;
        std::uint64_t frames = 0;
        TimePoint last{};
        // Frames per tenth of a second, in the slot of the tenth's number, with that number.
        std::array<std::int64_t, kTenths + 1> tenth{};
        std::array<std::uint32_t, kTenths + 1> count{};
    };

    static constexpr std::size_t kLinks = 2;
    static constexpr std::size_t kNotAChannel = std::numeric_limits<std::size_t>::max();
    static std::size_t Slot(RecordLink link, char letter);

    std::array<Entry, kLinks * kChannelCount> entries_{};
    std::size_t count_ = 0;
};

} // namespace torvane
