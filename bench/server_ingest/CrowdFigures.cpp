#include "CrowdFigures.h"

namespace ingest {
namespace {

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

PacedFigures pacedFigures(const std::vector<SendTally>& tallies, Clock::time_point from, Clock::time_point to,
                          Clock::time_point end) {
    PacedFigures f;
    std::vector<double> ms;
    for (const SendTally& t : tallies) {
        if (!t.plan.paced()) continue;
        std::vector<const Acknowledgement*> byK(t.records, nullptr);
        for (const auto& a : t.acknowledged)
            byK[a.k] = &a;
        for (std::size_t k = 0; k < t.records; ++k) {
            const auto scheduled = t.plan.scheduled(k);
            if (scheduled > t.plan.lastSend) break;
            if (scheduled < from || scheduled > to || scheduled > end) continue;
            ++f.due;
            if (byK[k]) {
                ++f.acknowledged;
                ms.push_back(msBetween(scheduled, byK[k]->at));
            } else {
                ms.push_back(msBetween(scheduled, end));
            }
        }
    }
    f.latency = summarize(std::move(ms));
    return f;
}

double acknowledgedPerSecond(const std::vector<SendTally>& tallies, Clock::time_point from,
                             Clock::time_point to) {
    std::size_t n = 0;
    for (const SendTally& t : tallies)
        for (const auto& a : t.acknowledged)
            if (a.at >= from && a.at <= to) ++n;
    return static_cast<double>(n) / std::chrono::duration<double>(to - from).count();
}

std::size_t errors(const std::vector<SendTally>& tallies) {
    std::size_t n = 0;
    for (const SendTally& t : tallies)
        n += t.refused + t.lostAnswers;
    return n;
}

std::vector<std::int64_t> acknowledgedIds(const std::vector<SendTally>& tallies) {
    std::vector<std::int64_t> ids;
    for (const SendTally& t : tallies)
        for (const auto& a : t.acknowledged)
            ids.push_back(a.id);
    return ids;
}

}  // namespace ingest
