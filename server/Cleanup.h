#pragma once
// The scheduled clean-up of rows that no longer count: handled requests older than the retry
// window and login throttle rows older than an hour. It runs on its own thread every
// cleanupInterval, in small transactions, so that the record writes never wait long for it; it is
// not work done per request.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "server/Settings.h"
#include "server/Store.h"

namespace nimbrel::server {

struct CleanupCounts {
    std::int64_t handledRequests = 0;
    std::int64_t throttleRows = 0;
};

// One pass, as of nowSeconds (Unix time).
CleanupCounts cleanUp(Store& db, const Settings& settings, std::int64_t nowSeconds);

class Cleanup final {
  public:
    Cleanup(Store& db, const Settings& settings);
    ~Cleanup();
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;

  private:
    void loop();

    Store& db_;
    const Settings& settings_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace nimbrel::server
