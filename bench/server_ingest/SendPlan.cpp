/*
 * Works out how many of a player's records were due by a given moment.
 */
#include "SendPlan.h"

#include <algorithm>

namespace ingest {

std::size_t SendTally::dueBy(Clock::time_point end) const {
    if (!plan.paced()) return sent;
    const auto until = std::min(end, plan.lastSend);
    if (until < plan.start) return 0;
    // The record at start itself counts: at 200 ms intervals, 500 ms after start gives 2 + 1 = 3.
    const auto due = static_cast<std::size_t>((until - plan.start) / plan.interval) + 1;
    return std::min(due, records);
}

}  // namespace ingest
