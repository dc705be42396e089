// Link health: a ring of buckets, one per tenth of a second, for the rates.
#include "channels/link_health.h"

#include <algorithm>

namespace torvane {

namespace {

// Floors rather than truncates, so times before the clock's epoch also fall in tenths of equal
// width.
std::int64_t TenthOf(LinkHealth::TimePoint time) {
    return std::chrono::floor<LinkHealth::Tenth>(time.time_since_epoch()).count();
}

// The remainder of a negative tenth is negative in C++; adding kSlots and reducing again maps -1
// to the last slot.
std::size_t SlotOf(std::int64_t tenth) {
    constexpr std::int64_t kSlots = LinkHealth::kSlots;
    return static_cast<std::size_t>((tenth % kSlots + kSlots) % kSlots);
}

} // namespace

// Until a frame arrives on this connection, Figures reports Waiting, even when lastFrame_ still
// holds one from before.
void LinkHealth::Opened(TimePoint time) {
    connection_ = Connection::Open;
    frameSinceOpened_ = false;
    opened_ = time;
}

void LinkHealth::Closed() {
    connection_ = Connection::Closed;
}

void LinkHealth::Lost() {
    connection_ = Connection::Lost;
}

void LinkHealth::MoveToTenthOf(TimePoint time) {
    const std::int64_t tenth = TenthOf(time);
    if (tenth <= buckets_[latest_].tenth)
        return; // stamped before the latest tenth: counted in it
    // Replacing the whole bucket drops the counts of an earlier lap. Tenths skipped by a jump keep
    // their old buckets, which Figures leaves out by tenth number.
    latest_ = SlotOf(tenth);
    buckets_[latest_] = Bucket{tenth, 0, 0};
    latestBegin_ = TimePoint(Tenth(tenth));
    latestEnd_ = latestBegin_ + Tenth(1);
}

LinkHealthFigures LinkHealth::Figures(TimePoint now) const {
    LinkHealthFigures figures;
    const std::int64_t nowTenth = TenthOf(now);
    for (const Bucket& bucket : buckets_) {
        // The running tenth is incomplete and not counted: with a window of 10 tenths, tenth 50
        // sums 40 to 49.
        if (bucket.tenth < nowTenth && bucket.tenth >= nowTenth - kTenthsPerWindow) {
            figures.framesPerSecond += bucket.frames;
            figures.bytesPerSecond += bucket.bytes;
        }
    }
    if (lastFrame_ != kNever)
        figures.lastFrameAge = std::max(now - lastFrame_, Clock::duration::zero());
    switch (connection_) {
    case Connection::Closed:
        figures.state = LinkState::Closed;
        break;
    case Connection::Lost:
        figures.state = LinkState::Lost;
        break;
    case Connection::Open:
        figures.openFor = std::max(now - opened_, Clock::duration::zero());
        // The age is dereferenced below, so frameSinceOpened_ may be true only once lastFrame_ is
        // set.
        if (!frameSinceOpened_)
            figures.state = LinkState::Waiting;
        else
            figures.state =
                *figures.lastFrameAge > staleAfter_ ? LinkState::Stale : LinkState::Live;
        break;
    }
    return figures;
}

} // namespace torvane
