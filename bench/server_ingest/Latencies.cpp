/*
 * Sorts a sample and picks percentiles by nearest rank, so each figure is a measured value, not an
 * interpolated one.
 */
#include "Latencies.h"

#include <algorithm>
#include <cmath>

namespace ingest {
namespace {

double nearestRank(const std::vector<double>& sorted, double p) {
    // With 10 values, p50 has rank 5 (index 4) and p99 rank 10 (index 9).
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

LatencySummary summarize(std::vector<double> ms) {
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    return {ms.size(), nearestRank(ms, 0.50), nearestRank(ms, 0.99), ms.back()};
}

}  // namespace ingest
