/*
 * Keeps the recent samples of each channel in memory and thins them to a few per column. A
 * SampleSeries stores samples in blocks, as offsets from the block's base time, with the extremes
 * of short and long runs kept beside them. Add fills the last block and drops whole blocks from
 * the front, so an index counts from the oldest sample still kept and shifts when a block goes.
 * Times are kept from going backwards, which the binary searches rely on. TelemetryHistory holds
 * one series per channel, made when its first sample comes.
 */
#include "channels/telemetry_history.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace torvane {
namespace {

// A capacity of 0 still gets one block.
constexpr std::size_t kBlocksMin = 1;
// The first, lowest, highest and last sample of a column.
constexpr int kPicksPerColumn = 4;

} // namespace

// Rounds the capacity up to whole blocks and allows one block more, the one being filled. Were a
// block 1000 samples, 2500 would become 3000 with at most 4 blocks. maxBlocks_ reads capacity_, so
// capacity_ has to be declared first in the class.
SampleSeries::SampleSeries(std::size_t capacity)
    : capacity_(std::max(kBlocksMin, (capacity + kBlockSamples - 1) / kBlockSamples) *
                kBlockSamples),
      maxBlocks_(capacity_ / kBlockSamples + 1) {}

// `first` overwrites what the run holds, which is needed because new blocks come uninitialised.
// The strict comparisons keep the earliest of equal values.
void SampleSeries::Widen(Run& run, bool first, std::int32_t value, std::uint16_t at) {
    if (first || value < run.min) {
        run.min = value;
        run.minAt = at;
    }
    if (first || value > run.max) {
        run.max = value;
        run.maxAt = at;
    }
}

void SampleSeries::Add(HistoryMicros time, std::int32_t value) {
    // A time that goes back is raised to the last one: 10, 20, 15 is stored as 10, 20, 20.
    if (size_ > 0 && time < last_)
        time = last_;
    last_ = time;
    Block* block = blocks_.empty() ? nullptr : blocks_.back().get();
    // Offsets are 32 bits wide, so a sample more than 4294967295 after the base opens a new block
    // even if this one has room.
    const bool fits = block && block->count < kBlockSamples &&
                      time - block->base <= std::numeric_limits<std::uint32_t>::max();
    if (!fits) {
        // Numbers samples from the first ever added, so it stays true when blocks in front are
        // dropped.
        const std::uint64_t start = block ? block->start + block->count : 0;
        if (block && block->count < kBlockSamples) {
            block->endedEarly = true;
            ++endedEarly_;
        }
        // Drops a block when the limit on blocks is reached or when the rest alone still fill the
        // capacity. With blocks of 1000 and a capacity of 3000, a fifth block pushes out the first
        // and 3000 older samples stay. Blocks ended early can leave fewer.
        while (!blocks_.empty() &&
               (blocks_.size() == maxBlocks_ || size_ - blocks_.front()->count >= capacity_)) {
            size_ -= blocks_.front()->count;
            dropped_ += blocks_.front()->count;
            // Has to follow the drop, as Locate takes its short way just when this count is 0.
            endedEarly_ -= blocks_.front()->endedEarly ? 1 : 0;
            blocks_.pop_front();
        }
        blocks_.push_back(std::make_unique_for_overwrite<Block>()); // filled as samples come
        block = blocks_.back().get();
        block->base = time;
        block->start = start;
    }
    const std::size_t local = block->count;
    block->offsets[local] = static_cast<std::uint32_t>(time - block->base);
    block->values[local] = value;
    block->last = time;
    const auto at = static_cast<std::uint16_t>(local);
    // A run is started afresh at its first sample. Positions are kept relative to the block, so
    // they hold when earlier blocks leave.
    Widen(block->fine[local / kFineRun], local % kFineRun == 0, value, at);
    Widen(block->coarse[local / kCoarseRun], local % kCoarseRun == 0, value, at);
    ++block->count;
    ++size_;
}

SampleSeries::Place SampleSeries::Locate(std::size_t index) const {
    // Whole blocks leave, so with every kept block full but the last the place is plain.
    if (endedEarly_ == 0)
        return {index / kBlockSamples, index % kBlockSamples};
    // With 1000 samples dropped, index 5 is sample 1005, found at place 5 of the block starting at
    // 1000. The front block starts at dropped_, so there is a block to step back to.
    const std::uint64_t wanted = dropped_ + index;
    // The last block starting at or before the wanted sample.
    const auto after = std::partition_point(
        blocks_.begin(), blocks_.end(), [&](const auto& block) { return block->start <= wanted; });
    const auto blockIndex = static_cast<std::size_t>(after - blocks_.begin()) - 1;
    return {blockIndex, static_cast<std::size_t>(wanted - blocks_[blockIndex]->start)};
}

// The reverse of Locate. A place past the last block stands for the end and gives size_.
std::size_t SampleSeries::IndexOf(Place place) const {
    if (place.block >= blocks_.size())
        return size_;
    return static_cast<std::size_t>(blocks_[place.block]->start + place.local - dropped_);
}

HistorySample SampleSeries::At(std::size_t index) const {
    const Place place = Locate(index);
    const Block& block = *blocks_[place.block];
    return {block.base + block.offsets[place.local], block.values[place.local]};
}

// Front and Back need at least one sample; on an empty series Back's index would wrap round.
HistorySample SampleSeries::Front() const {
    return At(0);
}

HistorySample SampleSeries::Back() const {
    return At(size_ - 1);
}

// The index of the first sample at or after `time`, or size_ when there is none. It finds the
// block by its last sample, then searches inside that block.
std::size_t SampleSeries::LowerBound(HistoryMicros time) const {
    // The first block whose last sample is at or after `time`.
    const auto found = std::partition_point(blocks_.begin(), blocks_.end(), [&](const auto& block) {
        return block->base + block->offsets[block->count - 1] < time;
    });
    if (found == blocks_.end())
        return size_;
    const Block& block = **found;
    const auto offsets = block.offsets.begin();
    const auto local = std::partition_point(
        offsets, offsets + block.count, [&](std::uint32_t at) { return block.base + at < time; });
    return IndexOf({static_cast<std::size_t>(found - blocks_.begin()),
                    static_cast<std::size_t>(local - offsets)});
}

// Gives the same answer as LowerBound as long as `from` is not past it; samples before `from` are
// not looked at.
SampleSeries::Place SampleSeries::LowerBoundFrom(Place from, HistoryMicros time) const {
    // Column edges come in order and a column spans few blocks: walk the blocks from `from`,
    // then search within the one that holds the edge.
    std::size_t blockIndex = from.block;
    while (blockIndex < blocks_.size() && blocks_[blockIndex]->last < time)
        ++blockIndex;
    if (blockIndex == blocks_.size())
        return {blockIndex, 0};
    const Block& block = *blocks_[blockIndex];
    std::size_t low = blockIndex == from.block ? from.local : 0;
    std::size_t high = block.count - 1; // its time is at or after `time`
    const auto target = time - block.base;
    // Covers an edge that falls before this block or at the starting sample. Past this point
    // offsets[low] is below the target, so low < high and the span below is above zero.
    if (target <= 0 || block.offsets[low] >= target)
        return {blockIndex, low};
    // Samples come at a fairly steady rate: guess by the times, then close in from the guess,
    // so the search touches a few places of the block instead of a dozen.
    const auto lowTime = static_cast<double>(block.offsets[low]);
    const auto span = static_cast<double>(block.offsets[high]) - lowTime;
    // With offsets 0 at place 0 and 1000 at place 100, a target of 250 gives a guess of 25.
    auto guess = low + static_cast<std::size_t>(static_cast<double>(high - low) *
                                                (static_cast<double>(target) - lowTime) / span);
    // Keeps the guess above `low`, which is already known to be too early.
    guess = std::clamp(guess, low + 1, high);
    // Invariant: offsets[low] < target <= offsets[high].
    for (std::size_t step = 1;; step *= 2) {
        if (block.offsets[guess] >= target) {
            high = guess;
            if (guess - low <= step)
                break;
            guess -= step;
        } else {
            low = guess;
            if (high - guess <= step)
                break;
            guess += step;
        }
    }
    const auto offsets = block.offsets.begin();
    // When no sample between the bounds reaches the target, this returns `high`, which the
    // invariant makes the answer.
    const auto found = std::partition_point(
        offsets + static_cast<std::ptrdiff_t>(low) + 1, offsets + static_cast<std::ptrdiff_t>(high),
        [&](std::uint32_t at) { return static_cast<HistoryMicros>(at) < target; });
    return {blockIndex, static_cast<std::size_t>(found - offsets)};
}

// With samples at 10 and 20, a time of 15 gives the one at 10, 20 gives the one at 20, and 5 gives
// nothing, as does an empty series.
std::optional<HistorySample> SampleSeries::LastAtOrBefore(HistoryMicros time) const {
    const std::size_t after = LowerBound(time);
    if (after < size_ && At(after).time == time)
        return At(after);
    if (after == 0)
        return std::nullopt;
    return At(after - 1);
}

// Counts a block at full size however few samples it holds.
std::size_t SampleSeries::Bytes() const {
    return sizeof(*this) + blocks_.size() * (sizeof(Block) + sizeof(std::unique_ptr<Block>));
}

// Walks the blocks from `place` over `count` samples, which must all exist. The positions returned
// are series indexes, and of equal extremes the earliest is kept, since samples are visited in
// order.
SampleSeries::Extremes SampleSeries::ExtremesIn(Place place, std::size_t count) const {
    Extremes found;
    bool any = false;
    const auto note = [&](std::int32_t min, std::size_t minAt, std::int32_t max,
                          std::size_t maxAt) {
        if (!any || min < found.min) {
            found.min = min;
            found.minAt = minAt;
        }
        if (!any || max > found.max) {
            found.max = max;
            found.maxAt = maxAt;
        }
        any = true;
    };
    std::size_t left = count;
    while (left > 0) {
        const Block& block = *blocks_[place.block];
        const std::size_t blockIndex = IndexOf({place.block, 0});
        const std::size_t local = place.local;
        // Bounded by the block's own count, as the last block and those ended early are not full.
        const std::size_t stop = std::min<std::size_t>(block.count, local + left);
        left -= stop - local;
        // Single samples up to the first whole run, whole runs from their extremes, then the
        // samples after the last whole run; coarse runs where they fit, fine ones around them.
        const auto fineScan = [&](std::size_t begin, std::size_t end) {
            // Were a fine run 16 samples, 5 to 40 would read 5 to 15 singly, 16 to 31 as one run
            // and 32 to 39 singly. For 5 to 12 both bounds become 12, so all are read singly.
            const std::size_t runsBegin =
                std::min(end, (begin + kFineRun - 1) / kFineRun * kFineRun);
            const std::size_t runsEnd = std::max(runsBegin, end / kFineRun * kFineRun);
            for (std::size_t at = begin; at < runsBegin; ++at)
                note(block.values[at], blockIndex + at, block.values[at], blockIndex + at);
            for (std::size_t at = runsBegin; at < runsEnd; at += kFineRun) {
                const Run& run = block.fine[at / kFineRun];
                note(run.min, blockIndex + run.minAt, run.max, blockIndex + run.maxAt);
            }
            for (std::size_t at = runsEnd; at < end; ++at)
                note(block.values[at], blockIndex + at, block.values[at], blockIndex + at);
        };
        const std::size_t coarseBegin = (local + kCoarseRun - 1) / kCoarseRun * kCoarseRun;
        // Rounded down, so a run reaching past `stop` is not used; its extremes could lie outside
        // the range.
        const std::size_t coarseEnd = stop / kCoarseRun * kCoarseRun;
        if (coarseBegin < coarseEnd) {
            fineScan(local, coarseBegin);
            for (std::size_t at = coarseBegin; at < coarseEnd; at += kCoarseRun) {
                const Run& run = block.coarse[at / kCoarseRun];
                note(run.min, blockIndex + run.minAt, run.max, blockIndex + run.maxAt);
            }
            fineScan(coarseEnd, stop);
        } else {
            fineScan(local, stop);
        }
        place = {place.block + 1, 0};
    }
    return found;
}

// Adds the nearest sample on each side of the range, where there is one, so a line through the
// result reaches both edges.
std::vector<HistorySample> SampleSeries::Thinned(HistoryMicros from, HistoryMicros to,
                                                 int columns) const {
    std::vector<HistorySample> out;
    if (size_ == 0 || to <= from || columns <= 0)
        return out;
    const std::size_t begin = LowerBound(from);
    const std::size_t end = LowerBound(to);
    if (begin > 0)
        out.push_back(At(begin - 1));
    const auto columnCount = static_cast<std::size_t>(columns);
    // At four or fewer samples per column thinning could save nothing: with 100 columns, up to 400
    // samples are returned as they are.
    if (end - begin <= kPicksPerColumn * columnCount) {
        out.reserve(end - begin + 2);
        for (std::size_t index = begin; index < end; ++index)
            out.push_back(At(index));
    } else {
        out.reserve(kPicksPerColumn * columnCount + 2);
        AppendThinnedColumns(from, to, columns, out);
    }
    if (end < size_)
        out.push_back(At(end));
    return out;
}

// Appends without clearing `out`, so the sample Thinned put in front stays there.
void SampleSeries::AppendThinnedColumns(HistoryMicros from, HistoryMicros to, int columns,
                                        std::vector<HistorySample>& out) const {
    if (size_ == 0 || to <= from || columns <= 0)
        return;
    const auto columnCount = static_cast<std::size_t>(columns);
    const double width = static_cast<double>(to - from) / static_cast<double>(columns);
    std::size_t columnBegin = LowerBound(from);
    Place place = Locate(columnBegin);
    for (std::size_t column = 0; column < columnCount && columnBegin < size_; ++column) {
        // The last column ends exactly at `to`, whatever the rounding: 0 to 100 in 3 columns has
        // edges at 33, 66 and 100.
        const HistoryMicros columnEnd =
            column + 1 == columnCount
                ? to
                : from + static_cast<HistoryMicros>(width * static_cast<double>(column + 1));
        const Place nextPlace = LowerBoundFrom(place, columnEnd);
        const std::size_t next = std::max(columnBegin, IndexOf(nextPlace));
        // An empty column adds nothing, and the next one searches on from the same place.
        if (next == columnBegin)
            continue;
        const Extremes extremes = ExtremesIn(place, next - columnBegin);
        std::array<std::size_t, kPicksPerColumn> picks = {columnBegin, extremes.minAt,
                                                          extremes.maxAt, next - 1};
        // Sorting puts the picks in time order and unique drops repeats: first 10, lowest 10,
        // highest 12 and last 13 give three samples.
        std::sort(picks.begin(), picks.end());
        const auto last = std::unique(picks.begin(), picks.end());
        for (auto pick = picks.begin(); pick != last; ++pick)
            out.push_back(At(*pick));
        // Both name the same sample, one as an index and one as a place, so they must move
        // together.
        columnBegin = next;
        place = nextPlace;
    }
}

TelemetryHistory::TelemetryHistory(HistoryCapacity capacity) : capacity_(std::move(capacity)) {}

// Returns true when this sample is the channel's first, and false for a later one or for a channel
// outside the table, whose sample is dropped.
bool TelemetryHistory::Add(char channel, HistoryMicros time, std::int32_t value) {
    const auto slot = static_cast<unsigned char>(channel);
    if (slot >= series_.size())
        return false;
    bool first = false;
    if (!series_[slot]) {
        // The capacity is chosen here, once, and stays for the life of the series.
        const bool main = capacity_.mainChannels.find(channel) != std::string::npos;
        series_[slot] =
            std::make_unique<SampleSeries>(main ? capacity_.mainSamples : capacity_.otherSamples);
        // A listed channel has a series, which is why the methods below use Series without a null
        // check.
        order_.push_back(channel);
        first = true;
    }
    series_[slot]->Add(time, value);
    return first;
}

const SampleSeries* TelemetryHistory::Series(char channel) const {
    const auto slot = static_cast<unsigned char>(channel);
    return slot < series_.size() ? series_[slot].get() : nullptr;
}

std::optional<HistoryMicros> TelemetryHistory::EarliestTime() const {
    std::optional<HistoryMicros> earliest;
    for (const char channel : order_) {
        const SampleSeries& series = *Series(channel);
        if (!series.Empty() && (!earliest || series.Front().time < *earliest))
            earliest = series.Front().time;
    }
    return earliest;
}

std::optional<HistoryMicros> TelemetryHistory::LatestTime() const {
    std::optional<HistoryMicros> latest;
    for (const char channel : order_) {
        const SampleSeries& series = *Series(channel);
        if (!series.Empty() && (!latest || series.Back().time > *latest))
            latest = series.Back().time;
    }
    return latest;
}

std::size_t TelemetryHistory::Bytes() const {
    std::size_t bytes = sizeof(*this) + order_.capacity();
    for (const char channel : order_)
        bytes += Series(channel)->Bytes();
    return bytes;
}

// Both go together: a channel left in order_ would lead those methods to a null series. The next
// sample of a channel counts as its first again.
void TelemetryHistory::Clear() {
    for (auto& series : series_)
        series.reset();
    order_.clear();
}

} // namespace torvane
