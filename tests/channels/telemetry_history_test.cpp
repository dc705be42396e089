// The telemetry history: bounded series that drop their oldest samples, lookups by time, and
// thinning to plot columns that keeps every column's extremes.
#include "channels/telemetry_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace torvane {
namespace telemetry_history_test {

// Tests sized in blocks follow this constant. The plain sample numbers further down, such as 3000,
// 4000 and 13000, do not, so the row names that speak of block edges need checking if the block
// size changes.
constexpr std::size_t kBlock = SampleSeries::kBlockSamples;

// A value that jumps about, so extremes land anywhere within runs and blocks.
std::int32_t Wiggle(std::size_t index) {
    // The product is cut to 32 bits and reduced to 0 to 20010, so results lie from -10000 to
    // 10010. Indexes 0, 1 and 2 give -10000, 6633 and -3111. The same index gives the same value
    // on each run, which lets tests compute expected samples again instead of storing them.
    const auto mixed = static_cast<std::uint32_t>(index * 2654435761u);
    return static_cast<std::int32_t>(mixed % 20011) - 10000;
}

TEST(SampleSeries, OverflowDropsTheOldestSamples) {
    SampleSeries series(2 * kBlock);
    const std::size_t added = 5 * kBlock + 7;
    for (std::size_t index = 0; index < added; ++index)
        series.Add(static_cast<HistoryMicros>(index) * 10, static_cast<std::int32_t>(index));

    // Whole blocks leave: two full ones are kept besides the one being filled.
    EXPECT_EQ(series.Size(), 2 * kBlock + 7);
    // No sample may vanish uncounted: what was dropped and what is left add up to what was added,
    // here 3 and 2 blocks plus 7.
    EXPECT_EQ(series.Dropped() + series.Size(), added);
    EXPECT_EQ(series.Back(), (HistorySample{static_cast<HistoryMicros>(added - 1) * 10,
                                            static_cast<std::int32_t>(added - 1)}));
    // Each value is its index and the oldest leave first, so the number dropped is also the value
    // of the first sample kept.
    const auto oldest = static_cast<std::int32_t>(series.Dropped());
    EXPECT_EQ(series.Front().value, oldest);
    // A step of 97 samples many places in the blocks without visiting them all. The assertion ends
    // the test at the first mismatch instead of repeating it for each later index.
    for (std::size_t index = 0; index < series.Size(); index += 97)
        ASSERT_EQ(series.At(index).value, oldest + static_cast<std::int32_t>(index)) << index;
}

TEST(SampleSeries, TimesBeyondThirtyTwoBitOffsetsStayExact) {
    // A quiet channel: samples hours apart must not wrap their offset from the block's base.
    SampleSeries series(4 * kBlock);
    // A 32-bit count of microseconds ends at 4,294,967,295, about 72 minutes. The second time is
    // 4,999,999,000 after the first and would wrap to 705,031,704; the third is only one
    // microsecond later; the last is again far out of range.
    const std::vector<HistoryMicros> times = {1'000, 5'000'000'000, 5'000'000'001, 20'000'000'000};
    for (const HistoryMicros time : times)
        series.Add(time, static_cast<std::int32_t>(time % 1000));
    ASSERT_EQ(series.Size(), times.size());
    for (std::size_t index = 0; index < times.size(); ++index)
        EXPECT_EQ(series.At(index).time, times[index]);
    // The lookup must also work across the gaps: index 2 is the exact match, one microsecond after
    // index 1.
    EXPECT_EQ(series.LowerBound(5'000'000'001), 2u);
}

// Times in a series never run backwards: 400 after 500 is stored as 500, while its value 2 is
// kept. Lookups and thinning by time need that order.
TEST(SampleSeries, AnEarlierTimeIsKeptAtTheLastTime) {
    SampleSeries series(kBlock);
    series.Add(500, 1);
    series.Add(400, 2);
    EXPECT_EQ(series.Back(), (HistorySample{500, 2}));
}

TEST(SampleSeries, LookupsByTimeAcrossBlocks) {
    // Room for four blocks and only three filled, so nothing is dropped and a sample's position
    // stays equal to its value.
    SampleSeries series(4 * kBlock);
    // Times 0, 10, 20, ...; each value is its index.
    for (std::size_t index = 0; index < 3 * kBlock; ++index)
        series.Add(static_cast<HistoryMicros>(index) * 10, static_cast<std::int32_t>(index));
    // LowerBound gives the position of the first sample at or after the time, or the size if there
    // is none. LastAtOrBefore gives a sample, or nothing before the first one. For time 15 these
    // are position 2 (time 20) and value 1 (time 10).
    struct Row {
        const char* name;
        HistoryMicros time;
        std::size_t lowerBound;
        std::optional<std::int32_t> atOrBefore;
    };
    const auto last = static_cast<HistoryMicros>(3 * kBlock - 1) * 10;
    const std::vector<Row> rows = {
        {"before the first", -5, 0, std::nullopt},
        {"at the first", 0, 0, 0},
        {"between samples", 15, 2, 1},
        {"last of a block", static_cast<HistoryMicros>(kBlock - 1) * 10, kBlock - 1,
         static_cast<std::int32_t>(kBlock - 1)},
        {"between blocks", static_cast<HistoryMicros>(kBlock - 1) * 10 + 5, kBlock,
         static_cast<std::int32_t>(kBlock - 1)},
        {"at the last", last, 3 * kBlock - 1, static_cast<std::int32_t>(3 * kBlock - 1)},
        {"after the last", last + 1, 3 * kBlock, static_cast<std::int32_t>(3 * kBlock - 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(series.LowerBound(row.time), row.lowerBound);
        const auto found = series.LastAtOrBefore(row.time);
        // Reduces the sample found to its value, so that finding nothing and finding a wrong value
        // are both told by one comparison.
        EXPECT_EQ(found ? std::optional(found->value) : std::nullopt, row.atOrBefore);
    }
}

// Thinning against a plain scan of the same samples: per column, the first, last, smallest and
// largest value must all be among the points given back, and nothing outside the window but
// one neighbour at each edge.
void ExpectThinningKeepsExtremes(const SampleSeries& series, const std::vector<HistorySample>& all,
                                 HistoryMicros from, HistoryMicros to, int columns) {
    const std::vector<HistorySample> thinned = series.Thinned(from, to, columns);
    // At most four points a column, its first, last, smallest and largest, plus one neighbour at
    // each edge: 3 columns allow 14 points.
    EXPECT_LE(thinned.size(), 4u * static_cast<std::size_t>(columns) + 2);
    EXPECT_TRUE(std::is_sorted(thinned.begin(), thinned.end(),
                               [](auto a, auto b) { return a.time < b.time; }));
    // Kept as a fraction and multiplied anew for each column, so rounding does not add up. From
    // 28000 to 91000 in 251 columns the width is about 250.996, and columns 1 and 2 begin at 28250
    // and 28501. These edges must agree with those of Thinned, or a sample near an edge is looked
    // for in the wrong column.
    const double width = static_cast<double>(to - from) / static_cast<double>(columns);
    for (int column = 0; column < columns; ++column) {
        const auto begin = from + static_cast<HistoryMicros>(width * column);
        // The last column ends exactly at the window's end, since the product could be rounded
        // down and leave out the final microsecond.
        const auto finish =
            column + 1 == columns ? to : from + static_cast<HistoryMicros>(width * (column + 1));
        std::vector<HistorySample> expected;
        for (const HistorySample& sample : all)
            if (sample.time >= begin && sample.time < finish)
                expected.push_back(sample);
        // A gap in the data or a window past the last sample leaves columns with nothing to keep.
        if (expected.empty())
            continue;
        std::vector<HistorySample> given;
        for (const HistorySample& sample : thinned)
            if (sample.time >= begin && sample.time < finish)
                given.push_back(sample);
        const auto byValue = [](auto a, auto b) { return a.value < b.value; };
        // Ends the check here if the column came back empty, because the lines below read its
        // first element and its extremes.
        ASSERT_FALSE(given.empty()) << "column " << column;
        EXPECT_EQ(given.front(), expected.front()) << "column " << column;
        EXPECT_EQ(given.back(), expected.back()) << "column " << column;
        // Only the values are compared: the same extreme may occur at several times, and any of
        // those samples will do.
        EXPECT_EQ(std::min_element(given.begin(), given.end(), byValue)->value,
                  std::min_element(expected.begin(), expected.end(), byValue)->value)
            << "column " << column;
        EXPECT_EQ(std::max_element(given.begin(), given.end(), byValue)->value,
                  std::max_element(expected.begin(), expected.end(), byValue)->value)
            << "column " << column;
        // Points must be samples that were really added, with their own time and value, not
        // averages or interpolations.
        for (const HistorySample& sample : given)
            EXPECT_TRUE(std::find(expected.begin(), expected.end(), sample) != expected.end());
    }
    // One neighbour on each side, where there is one.
    const auto outside = std::count_if(thinned.begin(), thinned.end(), [&](auto sample) {
        return sample.time < from || sample.time >= to;
    });
    EXPECT_LE(outside, 2);
}

TEST(SampleSeries, ThinningKeepsEveryColumnsExtremes) {
    // The capacity is above the number of samples added, so the series drops nothing and the plain
    // list beside it holds the same samples.
    SampleSeries series(8 * kBlock);
    std::vector<HistorySample> all;
    for (std::size_t index = 0; index < 6 * kBlock + 123; ++index) {
        const HistorySample sample{static_cast<HistoryMicros>(index) * 7, Wiggle(index)};
        series.Add(sample.time, sample.value);
        all.push_back(sample);
    }
    struct Row {
        const char* name;
        HistoryMicros from;
        HistoryMicros to;
        int columns;
    };
    // The end of a window is exclusive, so one microsecond is added to take in the last sample.
    const HistoryMicros end = all.back().time + 1;
    // Samples lie 7 microseconds apart. The window from 703 to 21001 opens between samples 100 and
    // 101 and closes just after sample 3000, so neither edge falls on a sample's time.
    const std::vector<Row> rows = {
        {"whole series, few columns", 0, end, 3},
        {"whole series, many columns", 0, end, 700},
        {"window within one block, cutting runs", 7 * 100 + 3, 7 * 3000 + 1, 17},
        {"window across block edges", 7 * 4000, 7 * 13000, 251},
        {"window beyond the last sample", 7 * 20000, end + 1'000'000, 64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectThinningKeepsExtremes(series, all, row.from, row.to, row.columns);
    }
}

// A gap of hours ends a block before it is full; thinning across it still finds every sample.
TEST(SampleSeries, ThinningAcrossABlockEndedByAGap) {
    SampleSeries series(8 * kBlock);
    std::vector<HistorySample> all;
    constexpr HistoryMicros kGap = 5'000'000'000;
    for (std::size_t index = 0; index < 3 * kBlock; ++index) {
        // Each jump is too long for a 32-bit offset. Sample 2999 is at 32,989 and sample 3000 at
        // 5,000,033,000, and sample 7000 jumps by the same amount again.
        const auto time = static_cast<HistoryMicros>(index) * 11 + (index >= 3000 ? kGap : 0) +
                          (index >= 7000 ? kGap : 0);
        series.Add(time, Wiggle(index));
        all.push_back({time, Wiggle(index)});
    }
    ExpectThinningKeepsExtremes(series, all, 0, all.back().time + 1, 50);
    // Opens in the first gap and closes in the second: sample 7000 comes at 10,000,077,000, after
    // the end at 10,000,020,000. The samples inside all crowd into the first of the 33 columns.
    ExpectThinningKeepsExtremes(series, all, kGap, 2 * kGap + 20'000, 33);
}

TEST(SampleSeries, ShortWindowComesBackWholeWithItsNeighbours) {
    SampleSeries series(kBlock);
    for (std::int32_t index = 0; index < 10; ++index)
        series.Add(index * 100, index);
    // Columns are 4 microseconds wide and samples 100 apart, so each sample inside is alone in its
    // column. It is first, last, smallest and largest at once and must still come back only once.
    const std::vector<HistorySample> thinned = series.Thinned(250, 650, 100);
    const std::vector<HistorySample> expected = {{200, 2}, {300, 3}, {400, 4},
                                                 {500, 5}, {600, 6}, {700, 7}};
    EXPECT_EQ(thinned, expected);
}

// An hour at 1,000 frames a second on V, M and N must fit the console's memory budget with
// room to spare: under 9 bytes a sample.
TEST(TelemetryHistory, AnHourOfTheMainChannelsFitsItsBudget) {
    TelemetryHistory history;
    // 3,600 seconds at 1,000 samples each. The default capacity has to hold them all, which the
    // check that nothing was dropped confirms.
    constexpr std::size_t kHour = 3'600'000;
    for (std::size_t index = 0; index < kHour; ++index)
        history.Add('V', static_cast<HistoryMicros>(index) * 1000, Wiggle(index));
    ASSERT_EQ(history.Series('V')->Size(), kHour);
    EXPECT_EQ(history.Series('V')->Dropped(), 0u);
    EXPECT_LT(static_cast<double>(history.Bytes()) / kHour, 9.0);
}

// Every one of the 40 channels at 100 frames a second: the whole hour stays, raw and exact, and
// the history's own count of its bytes stays within 200 MB.
TEST(TelemetryHistory, AnHourOfAllFortyChannelsIsKeptWithinItsBudget) {
    const std::string letters = "GHIJKLMNOPQRSTUVWXYZghijklmnopqrstuvwxyz";
    constexpr std::size_t kHourAtHundred = 360'000;
    constexpr HistoryMicros kPeriod = 10'000; // 100 a second
    constexpr double kBudgetBytes = 200e6;
    TelemetryHistory history;
    for (std::size_t index = 0; index < kHourAtHundred; ++index) {
        const auto time = static_cast<HistoryMicros>(index) * kPeriod;
        // Each channel is shifted by its own number in both time and value, so samples stored
        // under a wrong letter would show. The largest shift, 39 microseconds, is far below the
        // period, so times still rise from round to round.
        for (std::size_t letter = 0; letter < letters.size(); ++letter)
            history.Add(letters[letter], time + static_cast<HistoryMicros>(letter),
                        Wiggle(index + letter));
    }
    ASSERT_EQ(history.Channels().size(), letters.size());
    for (std::size_t letter = 0; letter < letters.size(); ++letter) {
        SCOPED_TRACE(letters[letter]);
        const SampleSeries& series = *history.Series(letters[letter]);
        EXPECT_EQ(series.Size(), kHourAtHundred);
        EXPECT_EQ(series.Dropped(), 0u);
        const auto offset = static_cast<HistoryMicros>(letter);
        EXPECT_EQ(series.Front(), (HistorySample{offset, Wiggle(letter)}));
        EXPECT_EQ(series.Back(),
                  (HistorySample{static_cast<HistoryMicros>(kHourAtHundred - 1) * kPeriod + offset,
                                 Wiggle(kHourAtHundred - 1 + letter)}));
    }
    // 40 channels of 360,000 samples are 14.4 million, so the budget allows a little under 13.9
    // bytes a sample.
    EXPECT_LE(static_cast<double>(history.Bytes()), kBudgetBytes);
    // Bytes() counts every block kept: at least the 8 bytes a sample the samples need.
    EXPECT_GE(history.Bytes(), letters.size() * kHourAtHundred * 8);
}

TEST(TelemetryHistory, ChannelsInTheOrderFirstSeenWithTheirOwnBounds) {
    HistoryCapacity capacity;
    // The two bounds differ so that a channel given the wrong one is noticed: V gets the main
    // bound and g the other.
    capacity.mainSamples = 2 * kBlock;
    capacity.otherSamples = kBlock;
    TelemetryHistory history(capacity);
    // Add returns true only when the sample is the first of its channel, as the second g below
    // shows.
    EXPECT_TRUE(history.Add('g', 10, 1));
    EXPECT_TRUE(history.Add('V', 20, 2));
    EXPECT_FALSE(history.Add('g', 30, 3));
    EXPECT_EQ(history.Channels(), (std::vector<char>{'g', 'V'}));
    EXPECT_EQ(history.Series('V')->CapacitySamples(), 2 * kBlock);
    EXPECT_EQ(history.Series('g')->CapacitySamples(), kBlock);
    EXPECT_EQ(history.Series('M'), nullptr);
    // Earliest and latest are taken over all channels together; here both happen to come from g.
    EXPECT_EQ(history.EarliestTime(), 10);
    EXPECT_EQ(history.LatestTime(), 30);
}

} // namespace telemetry_history_test
} // namespace torvane
