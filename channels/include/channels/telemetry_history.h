// The kept history of received channel values: per channel a bounded series of (time, value)
// samples, the oldest leaving first, read back thinned to one plot column at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane {

// Sample times are microseconds on one monotonic clock (the session's); values are raw.
using HistoryMicros = std::int64_t;

struct HistorySample {
    HistoryMicros time = 0;
    std::int32_t value = 0;
    friend bool operator==(const HistorySample&, const HistorySample&) = default;
};

// One channel's samples in time order. Stored in blocks of kBlockSamples: each block keeps its
// first time in full and every sample as a 32-bit offset from it plus its 32-bit value (8 bytes
// a sample), and the minimum and maximum of each run of kFineRun and of kCoarseRun samples (under
// a byte a sample), so thinning a long window reads the runs rather than the samples. A block also
// ends early when the next offset would not fit in 32 bits (71 minutes). A sample older than the
// last is kept at the last time, so the series stays ordered.
class SampleSeries {
public:
    static constexpr std::size_t kBlockSamples = 4096;
    static constexpr std::size_t kFineRun = 16;
    static constexpr std::size_t kCoarseRun = 256;

    // Keeps the last `capacity` samples (rounded up to whole blocks) and at most one block
    // more; the oldest block leaves when a new one is needed beyond that. Blocks ended early
    // by long gaps count as whole blocks, so a channel quiet for hours keeps fewer samples.
    explicit SampleSeries(std::size_t capacity);

    void Add(HistoryMicros time, std::int32_t value);

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // Samples dropped so far to stay within the capacity.
    std::uint64_t Dropped() const { return dropped_; }
    std::size_t CapacitySamples() const { return capacity_; }
    HistorySample Front() const;
    HistorySample Back() const;
    // The sample at position `index` from the oldest kept one.
    HistorySample At(std::size_t index) const;
    // The last sample at or before `time`, if any.
    std::optional<HistorySample> LastAtOrBefore(HistoryMicros time) const;
    // Position of the first sample at or after `time` (Size() if none).
    std::size_t LowerBound(HistoryMicros time) const;
    // Bytes held for the samples and their bookkeeping.
    std::size_t Bytes() const;

    // Samples in [from, to) thinned for `columns` equal columns across that window: for each
    // column with samples, its first, smallest, largest and last sample in time order (a
    // repeat dropped), so every extreme stays visible. A window with no more samples than
    // 4 x columns comes back whole. The sample just before `from` and the one at or after `to`
    // are added so a line runs to the window's edges.
    std::vector<HistorySample> Thinned(HistoryMicros from, HistoryMicros to, int columns) const;
    // For each of `columns` equal columns across [from, to), its first, smallest, largest and
    // last sample, appended to `out`: Thinned's columns without the neighbours.
    void AppendThinnedColumns(HistoryMicros from, HistoryMicros to, int columns,
                              std::vector<HistorySample>& out) const;

private:
    struct Run {
        std::int32_t min = 0;
        std::int32_t max = 0;
        std::uint16_t minAt = 0; // within the block
        std::uint16_t maxAt = 0;
    };
    struct Block {
        HistoryMicros base = 0;
        HistoryMicros last = 0;  // the time of the last sample
        std::uint64_t start = 0; // the number of samples added before this block's first
        std::uint32_t count = 0;
        std::array<std::uint32_t, kBlockSamples> offsets;
        std::array<std::int32_t, kBlockSamples> values;
        bool endedEarly = false;
        std::array<Run, kBlockSamples / kFineRun> fine;
        std::array<Run, kBlockSamples / kCoarseRun> coarse;
    };
    struct Extremes {
        std::size_t minAt = 0;
        std::size_t maxAt = 0;
        std::int32_t min = 0;
        std::int32_t max = 0;
    };
    struct Place {
        std::size_t block = 0;
        std::size_t local = 0;
    };
    static void Widen(Run& run, bool first, std::int32_t value, std::uint16_t at);
    // The extremes of `count` samples from `place` on.
    Extremes ExtremesIn(Place place, std::size_t count) const;
    // The first sample at or after `time`, searched from `from` on.
    Place LowerBoundFrom(Place from, HistoryMicros time) const;
    Place Locate(std::size_t index) const;
    std::size_t IndexOf(Place place) const;

    std::size_t capacity_;
    std::size_t maxBlocks_;
    std::deque<std::unique_ptr<Block>> blocks_;
    std::size_t size_ = 0;
    std::size_t endedEarly_ = 0; // kept blocks that ended before they were full
    std::uint64_t dropped_ = 0;
    HistoryMicros last_ = 0;
};

// How much each channel keeps: an hour of every channel at the rates robots send them. All 40
// channels at 100 frames a second for an hour (14.4 M samples) take about 127 MB; V, M and N at
// 1,000 a second besides take about 95 MB more.
struct HistoryCapacity {
    std::string mainChannels = "VMN";
    std::size_t mainSamples = 3'600'000; // an hour at 1,000 frames a second
    std::size_t otherSamples = 360'000;  // an hour at 100 frames a second
};

// Every channel's series, by channel character, in the order channels were first seen.
class TelemetryHistory {
public:
    explicit TelemetryHistory(HistoryCapacity capacity = {});

    // Returns true when the channel was seen for the first time.
    bool Add(char channel, HistoryMicros time, std::int32_t value);
    const SampleSeries* Series(char channel) const;
    const std::vector<char>& Channels() const { return order_; }
    // The earliest and latest time kept on any channel; nullopt when nothing is kept.
    std::optional<HistoryMicros> EarliestTime() const;
    std::optional<HistoryMicros> LatestTime() const;
    std::size_t Bytes() const;
    void Clear();

private:
    HistoryCapacity capacity_;
    std::array<std::unique_ptr<SampleSeries>, 128> series_;
    std::vector<char> order_;
};

} // namespace torvane
