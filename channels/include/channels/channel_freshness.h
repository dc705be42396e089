// When each channel last delivered a frame, to tell the readouts whose channel has gone quiet.
// Times come from the caller's clock; nothing here reads a clock.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace torvane {

class ChannelFreshness {
public:
    using Clock = std::chrono::steady_clock;

    ChannelFreshness() { lastSeen_.fill(kNever); }

    // A frame of `channel` at `time`; the latest call for a channel is the one remembered.
    void Seen(char channel, Clock::time_point time) { lastSeen_[Index(channel)] = time; }

    // True when `channel` was seen, but longer than `staleAfter` before `now`. A channel never
    // seen is not stale: its readout has shown nothing yet, so there is nothing to grey out.
    bool IsStale(char channel, Clock::time_point now, Clock::duration staleAfter) const {
        const Clock::time_point last = lastSeen_[Index(channel)];
        return last != kNever && now - last > staleAfter;
    }

private:
    static constexpr Clock::time_point kNever = Clock::time_point::min();

    static std::size_t Index(char channel) { return static_cast<unsigned char>(channel); }

    std::array<Clock::time_point, 256> lastSeen_;
};

} // namespace torvane
