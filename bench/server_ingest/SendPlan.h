#pragma once
// When a player's records go out, and what came of them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ingest {

using Clock = std::chrono::steady_clock;

struct SendPlan {
    Clock::time_point start;     // the first record's scheduled send time
    Clock::duration interval{};  // between scheduled sends; zero: each as soon as the one before is answered
    Clock::time_point lastSend;  // no record is scheduled later than this
    // After a request lost its answer (connection refused, reset or closed), the same record is
    // sent again, with the identical Data text, after this pause.
    Clock::duration retryDelay = std::chrono::milliseconds(10);

    bool paced() const { return interval > Clock::duration::zero(); }
    // Record k's scheduled send time (paced plans only).
    Clock::time_point scheduled(std::size_t k) const { return start + interval * static_cast<long>(k); }
};

struct Acknowledgement {
    std::int64_t id = 0;
    std::size_t k = 0;            // the record's place in the player's sequence
    Clock::time_point scheduled;  // paced: its scheduled time; otherwise when it was first sent
    Clock::time_point at;         // when the answer arrived
};

struct SendTally {
    SendPlan plan;
    std::size_t records = 0;  // records the player had to send
    std::vector<Acknowledgement> acknowledged;
    std::size_t sent = 0;         // records sent at least once
    std::size_t refused = 0;      // answered, but not with http_code 200 (counted, not sent again)
    std::size_t lostAnswers = 0;  // requests that got no answer (each record is then sent again)
    bool hasAnswer = false;
    Clock::time_point firstAnswer;  // of any kind

    // Paced plans: how many records were due by `end`. Otherwise: how many were sent.
    std::size_t dueBy(Clock::time_point end) const;
};

}  // namespace ingest
