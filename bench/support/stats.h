// Order statistics of a sample of measurements.
#pragma once

#include <vector>

namespace torvane::bench {

struct Summary {
    double median = 0;
    double p99 = 0;
    double max = 0;
    std::size_t count = 0;
};

// Nearest-rank percentiles; an empty sample gives zeros.
Summary Summarize(std::vector<double> sample);

} // namespace torvane::bench
