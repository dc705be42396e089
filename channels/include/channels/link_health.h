// Health of one link (serial port or UDP socket), computed from the events its owner reports
// with times from the owner's clock: the link's state, frames and bytes per second over the
// last second, and how long ago the last frame came. Nothing here reads a clock.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <ratio>

namespace torvane {

enum class LinkState {
    Closed,  // not open; also before the first Opened
    Waiting, // open, and no frame since it was opened, however long ago that was
    Live,    // open, the last frame no longer ago than the stale time
    Stale,   // open, the last frame longer ago than the stale time
    Lost,    // the device went away; until the link is opened or closed again
};

struct LinkHealthFigures {
    LinkState state = LinkState::Closed;
    // Received over the last whole second: the ten tenths of a second before the one that holds
    // `now`, which is still filling and would read low. A link silent for 1.1 s shows 0.
    std::uint64_t framesPerSecond = 0;
    std::uint64_t bytesPerSecond = 0;
    // Since the last frame received at all (also before a reopen); none before the first.
    std::optional<std::chrono::steady_clock::duration> lastFrameAge;
    // Since the link was opened; none unless it is open (Waiting, Live, Stale).
    std::optional<std::chrono::steady_clock::duration> openFor;
};

// Frames and bytes received while the link is closed or lost count in the rates and the last
// frame's age, but change no state: only a frame while open makes a link Live. Times are
// expected not to go back; a chunk stamped before the latest tenth counts in that tenth, and
// an age is never negative.
class LinkHealth {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Tenth = std::chrono::duration<std::int64_t, std::deci>;

    static constexpr int kTenthsPerWindow = 10; // the rates' window: one second
    // The window's tenths and the one still filling.
    static constexpr int kSlots = kTenthsPerWindow + 1;
    static constexpr Clock::duration kDefaultStaleAfter = std::chrono::seconds(1);
    // The stale times the console takes: the "Config" page's field, and config.ini's key for
    // the exports.
    static constexpr std::chrono::duration<double> kShortestStaleAfter{0.1};
    static constexpr std::chrono::duration<double> kLongestStaleAfter{3600.0};

    // The link opened: Waiting until its first frame.
    void Opened(TimePoint time);
    void Closed();
    // The device went away (unplugged, socket failed).
    void Lost();
    // One received chunk of `bytes` bytes from which the decoder delivered `frames` frames.
    // Called for every chunk: constant time, a few comparisons and additions.
    void Received(TimePoint time, std::size_t bytes, std::size_t frames);

    // An open link with no frame for longer than this is Stale (default 1 s).
    void SetStaleAfter(Clock::duration staleAfter) { staleAfter_ = staleAfter; }
    Clock::duration StaleAfter() const { return staleAfter_; }

    LinkHealthFigures Figures(TimePoint now) const;

private:
    enum class Connection { Closed, Open, Lost };

    struct Bucket {
        std::int64_t tenth = std::numeric_limits<std::int64_t>::min(); // none yet
        std::uint64_t frames = 0;
        std::uint64_t bytes = 0;
    };

    static constexpr TimePoint kNever = TimePoint::min();

    void MoveToTenthOf(TimePoint time);

    Connection connection_ = Connection::Closed;
    bool frameSinceOpened_ = false;
    TimePoint opened_{};
    TimePoint lastFrame_ = kNever;
    Clock::duration staleAfter_ = kDefaultStaleAfter;
    // The latest tenth's bucket and the time span it covers; the others are older tenths,
    // each in the slot its tenth number gives.
    std::array<Bucket, kSlots> buckets_{};
    std::size_t latest_ = 0;
    TimePoint latestBegin_{};
    TimePoint latestEnd_{}; // empty span at first, so the first chunk moves to its tenth
};

inline void LinkHealth::Received(TimePoint time, std::size_t bytes, std::size_t frames) {
    if (time < latestBegin_ || time >= latestEnd_) [[unlikely]]
        MoveToTenthOf(time);
    Bucket& bucket = buckets_[latest_];
    bucket.bytes += bytes;
    bucket.frames += frames;
    if (frames != 0) {
        if (time > lastFrame_)
            lastFrame_ = time;
        frameSinceOpened_ = true; // read only while open, and Opened clears it
    }
}

} // namespace torvane
