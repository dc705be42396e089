// A series thinned for a live plot whose view moves on with time: columns of a fixed width on a
// grid anchored at time 0, so a column keeps its samples as the view moves, and the columns
// already thinned are remembered. A redraw then reads only the columns that new samples fall
// into, however long the view: with 40 channels over an hour, thinning every column again at
// each redraw would read most of the history's 127 MB.
#pragma once

#include "channels/telemetry_history.h"

#include <cstdint>
#include <vector>

namespace torvane {

class GridThinning {
public:
    // The samples of `series` in [from, to) for `columns` columns across it: whole when there are
    // no more than four a column, otherwise each grid column's first, smallest, largest and last
    // sample. The columns are `(to - from) / (columns - 1)` wide, rounded up, so whole columns
    // cover the window: the first may start before `from`. The sample just before the first
    // column and the one at or after the last are added so a line runs to the edges.
    const std::vector<HistorySample>& Thinned(const SampleSeries& series, HistoryMicros from,
                                              HistoryMicros to, int columns);
    // Columns read again rather than taken from memory, over all calls: for the benchmarks.
    std::uint64_t ColumnsRead() const { return columnsRead_; }

private:
    void Forget();

    HistoryMicros width_ = 0;
    HistoryMicros keptFrom_ = 0; // the grid edge where the kept columns start
    HistoryMicros keptTo_ = 0;   // ... and end; they are final, the series has samples after
    std::uint64_t dropped_ = 0;  // the series' Dropped() when they were read
    std::size_t keptSize_ = 0;   // the series' Size() then
    std::vector<HistorySample> kept_;
    std::vector<HistorySample> out_;
    std::uint64_t columnsRead_ = 0;
};

} // namespace torvane
