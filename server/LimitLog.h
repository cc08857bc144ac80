#pragma once
// Reports what went over a limit (a refused connection, a request too large or too slow) at most
// once per client address and minute: the first event of a minute is logged at once, with how
// many more that address caused since its last line, so a flood cannot flood the log.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "server/Settings.h"

namespace nimbrel::server {

class LimitLog final {
  public:
    using Clock = std::chrono::steady_clock;

    // Each line starts with `label`, the address and what happened.
    explicit LimitLog(LogSink sink, std::chrono::seconds interval = std::chrono::minutes(1),
                      std::string label = "limit");

    // `what` says which limit, e.g. "the request took longer than 10 s".
    void report(const std::string& address, const std::string& what, Clock::time_point now = Clock::now());

  private:
    struct Quiet {
        Clock::time_point lastLine;
        std::size_t unlogged = 0;
    };

    LogSink sink_;
    std::chrono::seconds interval_;
    std::string label_;
    std::mutex mutex_;
    std::map<std::string, Quiet> addresses_;
    Clock::time_point lastPrune_{};
};

}  // namespace nimbrel::server
