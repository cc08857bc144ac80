#pragma once
// Slows repeated failed logins per user name and per client address, and caps the password
// checks per user name per hour. Keys are user names whether or not an account has them, so the
// answers tell nothing about which names exist. Kept in memory.

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "server/Settings.h"

namespace nimbrel::server {

class LoginThrottle final {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Verdict { Check, Wait };

    explicit LoginThrottle(const Settings& settings);

    // Whether a password check may run now for this name from this address. A Check verdict
    // counts towards the hourly cap.
    Verdict admit(const std::string& nameKey, const std::string& address,
                  Clock::time_point now = Clock::now());
    // The outcome of a check that admit allowed.
    void record(const std::string& nameKey, const std::string& address, bool success,
                Clock::time_point now = Clock::now());

  private:
    struct Entry {
        int failures = 0;
        Clock::time_point notBefore{};
        std::deque<Clock::time_point> checks;  // the last hour's checks (names only)
        Clock::time_point lastUse{};
    };
    void fail(Entry& e, int freeFailures, Clock::time_point now);
    void prune(Clock::time_point now);

    Settings settings_;
    std::mutex mutex_;
    std::map<std::string, Entry> names_;
    std::map<std::string, Entry> addresses_;
};

}  // namespace nimbrel::server
