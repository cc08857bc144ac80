/*
 * Keeps a queue of failure times per key under one mutex. allows first drops expired entries of
 * every key, then compares the count; failed only appends. With a maximum of 10, nine recent
 * failures still pass and ten do not.
 */
#include "server/console/AttemptBudget.h"

namespace nimbrel::server {

// The caller holds mutex_. Stopping at the first entry still in the window relies on times being
// appended in order.
void AttemptBudget::prune(Clock::time_point now) {
    for (auto it = failures_.begin(); it != failures_.end();) {
        auto& times = it->second;
        while (!times.empty() && now - times.front() >= window_)
            times.pop_front();
        it = times.empty() ? failures_.erase(it) : std::next(it);
    }
}

bool AttemptBudget::allows(const std::string& key, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    prune(now);
    const auto it = failures_.find(key);
    return it == failures_.end() || it->second.size() < max_;
}

void AttemptBudget::failed(const std::string& key, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    failures_[key].push_back(now);
}

}  // namespace nimbrel::server
