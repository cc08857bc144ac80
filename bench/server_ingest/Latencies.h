#pragma once
// Latency figures of a sample, in milliseconds.

#include <cstddef>
#include <vector>

namespace ingest {

struct LatencySummary {
    std::size_t count = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

// Nearest-rank percentiles; all zero for an empty sample.
LatencySummary summarize(std::vector<double> ms);

}  // namespace ingest
