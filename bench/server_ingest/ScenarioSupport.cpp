/*
 * Builds the send schedules and the small counts and phrases the scenarios share. A plan made
 * without an interval keeps it at zero, which is how SendPlan::paced() tells the two kinds apart.
 */
#include "ScenarioSupport.h"

#include <algorithm>

namespace ingest {

std::size_t countOf(const std::vector<LoginOutcome>& logins, LoginResult result) {
    return static_cast<std::size_t>(std::count_if(logins.begin(), logins.end(),
                                                  [&](const LoginOutcome& o) { return o.result == result; }));
}

SendPlan pacedPlan(Clock::time_point start, Clock::duration interval, std::size_t records) {
    SendPlan plan;
    plan.start = start;
    plan.interval = interval;
    // 56 records every 200 ms end 55 intervals, or 11 s, after start. With no records the unsigned
    // subtraction would wrap, so lastSend is then start itself.
    plan.lastSend = start + interval * static_cast<long>(records > 0 ? records - 1 : 0);
    return plan;
}

SendPlan flatOutPlan(Clock::time_point start, Clock::duration length) {
    SendPlan plan;
    plan.start = start;
    plan.lastSend = start + length;
    return plan;
}

std::string ofTotal(std::size_t a, std::size_t b) {
    return std::to_string(a) + " of " + std::to_string(b);
}

}  // namespace ingest
