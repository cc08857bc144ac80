#pragma once
// What every connection of the HTTP front shares: the research calls and web files it answers,
// its limits, its thread pools and the list of live connections that a stop must reach.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "server/Api.h"
#include "server/ConnectionLimits.h"
#include "server/LimitLog.h"
#include "server/Settings.h"
#include "server/StaticFiles.h"
#include "server/WorkerPool.h"
#include "server/console/Console.h"

namespace nimbrel::server {

// A connection as a stop sees it.
class LiveConnection {
  public:
    virtual ~LiveConnection() = default;
    // Ends the connection once the request under way (if any) is answered; a connection waiting
    // for a request, or still receiving one, closes at once. Safe from any thread.
    virtual void stopSoon() = 0;
};

// The live connections, so that a stop reaches each and can wait until they are gone.
class ConnectionRegistry final {
  public:
    std::uint64_t add(std::weak_ptr<LiveConnection> connection);
    void remove(std::uint64_t id);
    void stopAll();
    // True when every connection went before the deadline.
    bool waitUntilEmpty(std::chrono::steady_clock::time_point deadline);

  private:
    std::mutex mutex_;
    std::condition_variable emptied_;
    std::uint64_t next_ = 0;
    std::map<std::uint64_t, std::weak_ptr<LiveConnection>> live_;
};

// The requests being answered after their commit (Api::answerLater), each until its last step has
// run: a stop waits for them before the event loops end, since their steps run there.
class PendingAnswers final {
  public:
    // Held by a request's steps; the request counts until the last copy goes.
    std::shared_ptr<void> track();
    void waitUntilNone();

  private:
    struct Ticket;
    std::mutex mutex_;
    std::condition_variable none_;
    std::size_t count_ = 0;
};

struct HttpFront {
    HttpFront(Api& api, const Settings& settings, std::unique_ptr<StaticFiles> web,
              std::unique_ptr<Console> console);

    Api& api;
    const Settings settings;
    const std::unique_ptr<StaticFiles> web;
    const std::unique_ptr<Console> console;  // null: /console/ is not served
    ConnectionLimits limits;
    LimitLog limitLog;
    WorkerPool requests;  // research calls
    WorkerPool logins;    // logins: password hashes, with a cap on those waiting
    ConnectionRegistry connections;
    PendingAnswers pendingAnswers;
    std::atomic<bool> stopping{false};
};

}  // namespace nimbrel::server
