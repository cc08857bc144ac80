#pragma once
// Figures of a crowd's tallies.

#include <cstdint>
#include <vector>

#include "Latencies.h"
#include "SendPlan.h"

namespace ingest {

struct PacedFigures {
    LatencySummary latency;
    std::size_t due = 0;           // records scheduled in the window
    std::size_t acknowledged = 0;  // of those
};

// Records of paced plans scheduled in [from, to]: the latency of each acknowledged one from its
// scheduled time. One not acknowledged counts with what it had waited by `end`, when the run
// stopped, so that a percentile cannot hide unanswered records.
PacedFigures pacedFigures(const std::vector<SendTally>& tallies, Clock::time_point from, Clock::time_point to,
                          Clock::time_point end);

// Acknowledgements that arrived in [from, to], per second.
double acknowledgedPerSecond(const std::vector<SendTally>& tallies, Clock::time_point from,
                             Clock::time_point to);

// Refused records and requests that lost their answer.
std::size_t errors(const std::vector<SendTally>& tallies);

std::vector<std::int64_t> acknowledgedIds(const std::vector<SendTally>& tallies);

}  // namespace ingest
