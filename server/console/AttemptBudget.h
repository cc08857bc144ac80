#pragma once
// A budget of failed console logins per key (a client address, an administrator's name): at most
// `maxFailures` failures within `window`; past it the key is refused until its oldest failure
// leaves the window. Kept in memory: the console's administrators are few, and a restart only
// gives back one window's budget.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace nimbrel::server {

class AttemptBudget final {
  public:
    using Clock = std::chrono::steady_clock;

    AttemptBudget(std::size_t maxFailures, std::chrono::seconds window)
        : max_(maxFailures), window_(window) {}

    bool allows(const std::string& key, Clock::time_point now = Clock::now());
    void failed(const std::string& key, Clock::time_point now = Clock::now());

  private:
    void prune(Clock::time_point now);

    std::size_t max_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::map<std::string, std::deque<Clock::time_point>> failures_;
};

}  // namespace nimbrel::server
