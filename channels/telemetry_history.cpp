#include "channels/telemetry_history.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace torvane {
namespace {

constexpr std::size_t kBlocksMin = 1;
constexpr int kPointsPerColumn = 4;

} // namespace

SampleSeries::SampleSeries(std::size_t capacity)
    : capacity_(std::max(kBlocksMin, (capacity + kBlockSamples - 1) / kBlockSamples) *
                kBlockSamples),
      maxBlocks_(capacity_ / kBlockSamples + 1) {}

void SampleSeries::Add(HistoryMicros time, std::int32_t value) {
    if (size_ > 0 && time < last_)
        time = last_;
    last_ = time;
    Block* block = blocks_.empty() ? nullptr : blocks_.back().get();
    const bool fits = block && block->count < kBlockSamples &&
                      time - block->base <= std::numeric_limits<std::uint32_t>::max();
    if (!fits) {
        const std::uint64_t start = block ? block->start + block->count : 0;
        while (!blocks_.empty() &&
               (blocks_.size() == maxBlocks_ || size_ - blocks_.front()->count >= capacity_)) {
            size_ -= blocks_.front()->count;
            dropped_ += blocks_.front()->count;
            blocks_.pop_front();
        }
        blocks_.push_back(std::make_unique<Block>());
        block = blocks_.back().get();
        block->base = time;
        block->start = start;
    }
    const std::size_t local = block->count;
    block->offsets[local] = static_cast<std::uint32_t>(time - block->base);
    block->values[local] = value;
    Run& run = block->runs[local / kRunSamples];
    const auto inRun = static_cast<std::uint8_t>(local % kRunSamples);
    if (inRun == 0 || value < run.min) {
        run.min = value;
        run.minAt = inRun;
    }
    if (inRun == 0 || value > run.max) {
        run.max = value;
        run.maxAt = inRun;
    }
    ++block->count;
    ++size_;
}

SampleSeries::Place SampleSeries::Locate(std::size_t index) const {
    const std::uint64_t wanted = dropped_ + index;
    // The last block starting at or before the wanted sample.
    const auto after = std::partition_point(
        blocks_.begin(), blocks_.end(), [&](const auto& block) { return block->start <= wanted; });
    const auto blockIndex = static_cast<std::size_t>(after - blocks_.begin()) - 1;
    return {blockIndex, static_cast<std::size_t>(wanted - blocks_[blockIndex]->start)};
}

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

HistorySample SampleSeries::Front() const {
    return At(0);
}

HistorySample SampleSeries::Back() const {
    return At(size_ - 1);
}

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

std::optional<HistorySample> SampleSeries::LastAtOrBefore(HistoryMicros time) const {
    const std::size_t after = LowerBound(time);
    if (after < size_ && At(after).time == time)
        return At(after);
    if (after == 0)
        return std::nullopt;
    return At(after - 1);
}

std::size_t SampleSeries::Bytes() const {
    return sizeof(*this) + blocks_.size() * (sizeof(Block) + sizeof(std::unique_ptr<Block>));
}

SampleSeries::Extremes SampleSeries::ExtremesIn(std::size_t begin, std::size_t end) const {
    Extremes found;
    bool any = false;
    const auto note = [&](std::int32_t value, std::size_t index) {
        if (!any || value < found.min) {
            found.min = value;
            found.minAt = index;
        }
        if (!any || value > found.max) {
            found.max = value;
            found.maxAt = index;
        }
        any = true;
    };
    Place place = Locate(begin);
    std::size_t left = end - begin;
    while (left > 0) {
        const Block& block = *blocks_[place.block];
        const std::size_t blockIndex = IndexOf({place.block, 0});
        std::size_t local = place.local;
        const std::size_t stop = std::min<std::size_t>(block.count, local + left);
        left -= stop - local;
        while (local < stop) {
            if (local % kRunSamples == 0 && local + kRunSamples <= stop) {
                const Run& run = block.runs[local / kRunSamples];
                // The run's smallest and largest, each at its own place.
                const std::size_t runIndex = blockIndex + local;
                if (!any || run.min < found.min) {
                    found.min = run.min;
                    found.minAt = runIndex + run.minAt;
                }
                if (!any || run.max > found.max) {
                    found.max = run.max;
                    found.maxAt = runIndex + run.maxAt;
                }
                any = true;
                local += kRunSamples;
            } else {
                note(block.values[local], blockIndex + local);
                ++local;
            }
        }
        place = {place.block + 1, 0};
    }
    return found;
}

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
    if (end - begin <= kPointsPerColumn * columnCount) {
        out.reserve(end - begin + 2);
        for (std::size_t index = begin; index < end; ++index)
            out.push_back(At(index));
    } else {
        out.reserve(kPointsPerColumn * columnCount + 2);
        const double width = static_cast<double>(to - from) / static_cast<double>(columns);
        std::size_t columnBegin = begin;
        for (std::size_t column = 0; column < columnCount; ++column) {
            const HistoryMicros columnEnd =
                column + 1 == columnCount
                    ? to
                    : from + static_cast<HistoryMicros>(width * static_cast<double>(column + 1));
            const std::size_t next = std::max(columnBegin, LowerBound(columnEnd));
            if (next == columnBegin)
                continue;
            const Extremes extremes = ExtremesIn(columnBegin, next);
            std::array<std::size_t, kPointsPerColumn> picks = {columnBegin, extremes.minAt,
                                                               extremes.maxAt, next - 1};
            std::sort(picks.begin(), picks.end());
            const auto last = std::unique(picks.begin(), picks.end());
            for (auto pick = picks.begin(); pick != last; ++pick)
                out.push_back(At(*pick));
            columnBegin = next;
        }
    }
    if (end < size_)
        out.push_back(At(end));
    return out;
}

TelemetryHistory::TelemetryHistory(HistoryCapacity capacity) : capacity_(std::move(capacity)) {}

bool TelemetryHistory::Add(char channel, HistoryMicros time, std::int32_t value) {
    const auto slot = static_cast<unsigned char>(channel);
    if (slot >= series_.size())
        return false;
    bool first = false;
    if (!series_[slot]) {
        const bool main = capacity_.mainChannels.find(channel) != std::string::npos;
        series_[slot] =
            std::make_unique<SampleSeries>(main ? capacity_.mainSamples : capacity_.otherSamples);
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

void TelemetryHistory::Clear() {
    for (auto& series : series_)
        series.reset();
    order_.clear();
}

} // namespace torvane
