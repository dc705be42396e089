// Per channel and link figures, kept in a fixed table indexed by letter and link.
#include "channels/channel_activity.h"

namespace torvane {

namespace {

// The map's index of each character, or none: a look-up per frame, not a search.
constexpr std::array<std::size_t, 256> kLetterIndex = [] {
    std::array<std::size_t, 256> index{};
    // The filler must equal kNotAChannel, the value Slot tests for.
    index.fill(std::numeric_limits<std::size_t>::max());
    for (std::size_t i = 0; i < kChannelLetters.size(); ++i)
        index[static_cast<unsigned char>(kChannelLetters[i])] = i;
    return index;
}();

} // namespace

std::size_t ChannelActivity::Slot(RecordLink link, char letter) {
    // A plain char may be negative; the cast keeps the index within the 256 entries.
    const std::size_t index = kLetterIndex[static_cast<unsigned char>(letter)];
    if (index == kNotAChannel)
        return kNotAChannel;
    // A letter's links lie side by side; Figures gets the letter back by dividing by kLinks and
    // the link from the remainder.
    return index * kLinks + (link == RecordLink::Serial ? 0 : 1);
}

void ChannelActivity::Seen(RecordLink link, char letter, std::int32_t raw, std::int32_t marker,
                           TimePoint time) {
    const std::size_t slot = Slot(link, letter);
    if (slot == kNotAChannel)
        return;
    Entry& entry = entries_[slot];
    if (!entry.seen) {
        entry.seen = true;
        ++count_;
    }
    entry.raw = raw;
    entry.marker = marker;
    ++entry.frames;
    // Late frames do not move the time back. The first frame sets it whatever the clock reads.
    if (time > entry.last || entry.frames == 1)
        entry.last = time;
    const std::int64_t tenth = std::chrono::floor<Tenth>(time.time_since_epoch()).count();
    // One slot more than the window, so the tenth now filling does not overwrite the oldest one
    // still counted.
    constexpr std::int64_t kSlots = kTenths + 1;
    // The second remainder brings negative tenths into range: with eleven slots, tenth -1 lands in
    // slot 10.
    const auto bucket = static_cast<std::size_t>(((tenth % kSlots) + kSlots) % kSlots);
    // A slot still holding an earlier tenth starts afresh, so nothing has to clear the ring as
    // time passes.
    if (entry.tenth[bucket] != tenth || entry.count[bucket] == 0) {
        entry.tenth[bucket] = tenth;
        entry.count[bucket] = 0;
    }
    ++entry.count[bucket];
}

// Rows come out in letter order, for channels seen so far. Summing ten tenths spans one second, so
// the sum already is a rate.
std::vector<ChannelActivityFigures> ChannelActivity::Figures(TimePoint now) const {
    std::vector<ChannelActivityFigures> figures;
    figures.reserve(count_);
    const std::int64_t nowTenth = std::chrono::floor<Tenth>(now.time_since_epoch()).count();
    for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
        const Entry& entry = entries_[slot];
        if (!entry.seen)
            continue;
        ChannelActivityFigures row;
        row.link = slot % kLinks == 0 ? RecordLink::Serial : RecordLink::Udp;
        row.letter = kChannelLetters[slot / kLinks];
        row.raw = entry.raw;
        row.marker = entry.marker;
        row.frames = entry.frames;
        // The ten whole tenths before now's, which is still filling.
        for (std::size_t i = 0; i < entry.count.size(); ++i)
            if (entry.count[i] != 0 && entry.tenth[i] < nowTenth &&
                nowTenth - entry.tenth[i] <= kTenths)
                row.framesPerSecond += entry.count[i];
        // A frame stamped later than now gets age zero, not a negative one.
        row.age = now > entry.last ? now - entry.last : std::chrono::steady_clock::duration{};
        figures.push_back(row);
    }
    return figures;
}

} // namespace torvane
