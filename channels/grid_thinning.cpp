/*
 * Thins the samples of a time window to a grid of columns and reuses work between calls as the
 * window slides. The grid sits on multiples of the column width rather than on the window's start,
 * so a window of unchanged length keeps the same column boundaries as it moves. Columns that can
 * no longer change are kept from call to call, those still filling are read afresh, and the result
 * joins both.
 */
#include "channels/grid_thinning.h"

#include <algorithm>

namespace torvane {
namespace {

constexpr std::size_t kPointsPerColumn = 4;

// Integer division rounds toward zero, so negative times need a step down: -5 with width 10 gives
// -10, not 0.
HistoryMicros FloorTo(HistoryMicros time, HistoryMicros width) {
    const HistoryMicros whole = time / width;
    return (time % width < 0 ? whole - 1 : whole) * width;
}

HistoryMicros CeilTo(HistoryMicros time, HistoryMicros width) {
    const HistoryMicros floor = FloorTo(time, width);
    return floor == time ? time : floor + width;
}

int ColumnsBetween(HistoryMicros from, HistoryMicros to, HistoryMicros width) {
    return static_cast<int>((to - from) / width);
}

} // namespace

// An empty kept_ alone makes the next reuse check fail, so the width and series counters can stay
// as they are.
void GridThinning::Forget() {
    kept_.clear();
    keptFrom_ = keptTo_ = 0;
}

// The result refers to a buffer that the next call overwrites.
const std::vector<HistorySample>& GridThinning::Thinned(const SampleSeries& series,
                                                        HistoryMicros from, HistoryMicros to,
                                                        int columns) {
    out_.clear();
    if (series.Empty() || to <= from || columns <= 0)
        return out_;
    // One column is held back because aligning can widen the grid at both ends. From 5 to 105 with
    // 11 columns, the width is 100 / 10 = 10 and the grid runs from 0 to 110, which is 11 columns.
    const auto spaces = static_cast<HistoryMicros>(std::max(1, columns - 1));
    const HistoryMicros width = std::max<HistoryMicros>(1, (to - from + spaces - 1) / spaces);
    const HistoryMicros gridFrom = FloorTo(from, width);
    const HistoryMicros gridTo = CeilTo(to, width);
    const std::size_t begin = series.LowerBound(gridFrom);
    const std::size_t end = series.LowerBound(gridTo);
    if (begin > 0)
        out_.push_back(series.At(begin - 1));
    // Few enough samples are copied unthinned; the kept columns stay untouched and are checked
    // again when next needed.
    if (end - begin <= kPointsPerColumn * static_cast<std::size_t>(columns)) {
        for (std::size_t index = begin; index < end; ++index)
            out_.push_back(series.At(index));
    } else {
        // What is kept holds while the grid is the same, no sample left the series and the
        // window starts within it; samples only come after the last.
        const bool holds = width == width_ && series.Dropped() == dropped_ &&
                           series.Size() >= keptSize_ && !kept_.empty() && gridFrom >= keptFrom_ &&
                           gridFrom <= keptTo_ && gridTo >= keptTo_;
        if (!holds) {
            Forget();
            width_ = width;
            keptFrom_ = keptTo_ = gridFrom;
        }
        // Columns that left the view go.
        if (gridFrom > keptFrom_) {
            kept_.erase(kept_.begin(),
                        std::lower_bound(kept_.begin(), kept_.end(), gridFrom,
                                         [](const HistorySample& sample, HistoryMicros time) {
                                             return sample.time < time;
                                         }));
            keptFrom_ = gridFrom;
        }
        // Columns before the one holding the last sample are final: read them once and keep them.
        const HistoryMicros finalTo = std::min(gridTo, FloorTo(series.Back().time, width));
        // With width 10 and the last sample at 47, columns before 40 are final; the one from 40 to
        // 50 can still gain samples.
        if (finalTo > keptTo_) {
            const int count = ColumnsBetween(keptTo_, finalTo, width);
            series.AppendThinnedColumns(keptTo_, finalTo, count, kept_);
            columnsRead_ += static_cast<std::uint64_t>(count);
            keptTo_ = finalTo;
        }
        dropped_ = series.Dropped();
        keptSize_ = series.Size();
        out_.insert(out_.end(), kept_.begin(), kept_.end());
        // The columns still filling are read every time.
        const HistoryMicros restFrom = std::max(keptTo_, gridFrom);
        if (gridTo > restFrom) {
            const int count = ColumnsBetween(restFrom, gridTo, width);
            series.AppendThinnedColumns(restFrom, gridTo, count, out_);
            columnsRead_ += static_cast<std::uint64_t>(count);
        }
    }
    if (end < series.Size())
        out_.push_back(series.At(end));
    return out_;
}

} // namespace torvane
