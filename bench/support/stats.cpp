/*
 * Sorts its own copy of the sample once, then picks each figure by rank, so every result is a
 * value that was measured, with no interpolation.
 */
#include "support/stats.h"

#include <algorithm>
#include <cmath>

namespace torvane::bench {

namespace {
double NearestRank(const std::vector<double>& sorted, double fraction) {
    const auto rank =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    // Ranks count from 1: with 10 values, 0.99 gives rank 10, index 9.
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}
} // namespace

Summary Summarize(std::vector<double> sample) {
    Summary summary;
    if (sample.empty())
        return summary;
    std::sort(sample.begin(), sample.end());
    summary.median = NearestRank(sample, 0.5);
    summary.p99 = NearestRank(sample, 0.99);
    summary.max = sample.back();
    summary.count = sample.size();
    return summary;
}

} // namespace torvane::bench
