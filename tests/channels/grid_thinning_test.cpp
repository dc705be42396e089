// Thinning on a fixed grid for a view that moves on: what it remembers gives the same points as
// thinning afresh, every grid column's extremes stay, and only new columns are read again.
#include "channels/grid_thinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace torvane {
namespace grid_thinning_test {

constexpr HistoryMicros kPeriod = 10'000; // 100 samples a second
constexpr int kColumns = 200;

std::int32_t Wiggle(std::size_t index) {
    const auto mixed = static_cast<std::uint32_t>(index * 2654435761u);
    return static_cast<std::int32_t>(mixed % 20011) - 10000;
}

struct Feed {
    SampleSeries series;
    std::size_t next = 0;
    explicit Feed(std::size_t capacity) : series(capacity) {}
    void Until(HistoryMicros time) {
        for (; static_cast<HistoryMicros>(next) * kPeriod <= time; ++next)
            series.Add(static_cast<HistoryMicros>(next) * kPeriod, Wiggle(next));
    }
};

// Views as a live plot moves through them, samples coming between: the remembered thinning
// matches a fresh one at every step, whatever the view does.
TEST(GridThinning, RememberedColumnsGiveWhatAFreshThinningGives) {
    struct Step {
        const char* what;
        HistoryMicros now;
        HistoryMicros span;
        int columns;
    };
    constexpr HistoryMicros kMinute = 60'000'000;
    const Step steps[] = {
        {"a minute in", kMinute, 10 * kMinute, kColumns},
        {"a millisecond on", kMinute + 1'000, 10 * kMinute, kColumns},
        {"a column on", kMinute + 3'000'000, 10 * kMinute, kColumns},
        {"ten minutes in, the window full", 10 * kMinute, 10 * kMinute, kColumns},
        {"a little on", 10 * kMinute + 7'777, 10 * kMinute, kColumns},
        {"resized", 10 * kMinute + 9'000, 10 * kMinute, kColumns + 37},
        {"the span shorter", 10 * kMinute + 9'500, kMinute, kColumns + 37},
        {"much later", 30 * kMinute, kMinute, kColumns + 37},
    };
    Feed feed(1'000'000);
    GridThinning remembered;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        feed.Until(step.now);
        const HistoryMicros from = step.now - step.span;
        const auto& kept = remembered.Thinned(feed.series, from, step.now + 1, step.columns);
        GridThinning fresh;
        EXPECT_EQ(kept, fresh.Thinned(feed.series, from, step.now + 1, step.columns));
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(),
                                   [](const auto& a, const auto& b) { return a.time < b.time; }));
        EXPECT_LE(kept.size(), 4u * static_cast<std::size_t>(step.columns) + 2);
    }
}

// Live, a redraw reads only the columns new samples fell into; when the oldest samples leave the
// series the columns are read afresh, and still match.
TEST(GridThinning, OnlyNewColumnsAreReadAgainUntilSamplesLeave) {
    constexpr HistoryMicros kSpan = 600'000'000; // ten minutes: 60,000 samples, 3 s a column
    Feed feed(4 * SampleSeries::kBlockSamples);  // about 2.7 minutes kept
    feed.Until(kSpan / 8);
    GridThinning remembered;
    HistoryMicros now = kSpan / 8;
    remembered.Thinned(feed.series, now - kSpan, now + 1, kColumns);
    EXPECT_GE(remembered.ColumnsRead(), static_cast<std::uint64_t>(kColumns - 1));
    for (int step = 0; step < 20; ++step) {
        now += 20'000; // two samples
        feed.Until(now);
        const std::uint64_t before = remembered.ColumnsRead();
        remembered.Thinned(feed.series, now - kSpan, now + 1, kColumns);
        // The column still filling, and the one before it when it has just become final.
        EXPECT_LE(remembered.ColumnsRead() - before, 2u);
    }
    // Minutes on, blocks have left the series.
    for (int step = 0; step < 10; ++step) {
        now += 60'000'000;
        feed.Until(now);
        GridThinning fresh;
        EXPECT_EQ(remembered.Thinned(feed.series, now - kSpan, now + 1, kColumns),
                  fresh.Thinned(feed.series, now - kSpan, now + 1, kColumns));
    }
    EXPECT_GT(feed.series.Dropped(), 0u);
}

// Each grid column's smallest and largest sample is among the points.
TEST(GridThinning, EveryColumnsExtremesStay) {
    Feed feed(1'000'000);
    const HistoryMicros now = 300'000'000;
    feed.Until(now);
    GridThinning thinning;
    const auto& points = thinning.Thinned(feed.series, 0, now + 1, kColumns);
    const HistoryMicros width = (now + 1 + kColumns - 2) / (kColumns - 1);
    for (HistoryMicros edge = 0; edge < now; edge += width) {
        const std::size_t begin = feed.series.LowerBound(edge);
        const std::size_t end = feed.series.LowerBound(edge + width);
        if (begin == end)
            continue;
        std::int32_t low = feed.series.At(begin).value;
        std::int32_t high = low;
        for (std::size_t at = begin; at < end; ++at) {
            low = std::min(low, feed.series.At(at).value);
            high = std::max(high, feed.series.At(at).value);
        }
        const auto inColumn = [&](std::int32_t value) {
            return std::any_of(points.begin(), points.end(), [&](const HistorySample& sample) {
                return sample.time >= edge && sample.time < edge + width && sample.value == value;
            });
        };
        EXPECT_TRUE(inColumn(low)) << edge;
        EXPECT_TRUE(inColumn(high)) << edge;
    }
}

} // namespace grid_thinning_test
} // namespace torvane
