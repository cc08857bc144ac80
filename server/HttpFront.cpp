/*
 * Holds the state that connections share and that a stop has to drain. Connections register under
 * an id and leave by it, and requests answered later hold a ticket that counts them; both sides
 * wake a waiter when the last one goes. The registry keeps weak references, so being listed does
 * not keep a connection alive.
 */
#include "server/HttpFront.h"

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace nimbrel::server {
namespace {

// Password hashes take a whole core each: half the cores this process may run on, so that a class
// logging in at once leaves the other half to the records.
unsigned loginThreadsOf(const Settings& settings) {
    if (settings.loginThreads != 0) return settings.loginThreads;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0
                           ? CPU_COUNT(&cpus)
                           : static_cast<int>(std::thread::hardware_concurrency());
    // With 8 usable cores this gives 4. One core would give 0, as would a hardware_concurrency of
    // 0 (unknown), so at least one thread is kept.
    return static_cast<unsigned>(std::max(1, usable / 2));
}

}  // namespace

std::uint64_t ConnectionRegistry::add(std::weak_ptr<LiveConnection> connection) {
    const std::lock_guard lock(mutex_);
    // Ids count up and are not handed out again, so a late remove cannot hit a newer connection.
    const auto id = next_++;
    live_.emplace(id, std::move(connection));
    return id;
}

void ConnectionRegistry::remove(std::uint64_t id) {
    const std::lock_guard lock(mutex_);
    live_.erase(id);
    if (live_.empty()) emptied_.notify_all();
}

void ConnectionRegistry::stopAll() {
    // Strong references are collected under the lock but used after it is released: stopSoon, or
    // the end of a connection whose last reference is held here, may then call remove, which takes
    // the same mutex.
    std::vector<std::shared_ptr<LiveConnection>> alive;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [id, weak] : live_)
            if (auto c = weak.lock()) alive.push_back(std::move(c));
    }
    for (const auto& c : alive)
        c->stopSoon();
}

bool ConnectionRegistry::waitUntilEmpty(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return emptied_.wait_until(lock, deadline, [this] { return live_.empty(); });
}

struct PendingAnswers::Ticket {
    explicit Ticket(PendingAnswers& owner) : owner(owner) {}
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() {
        // Notifying under the lock keeps a waiter from returning, and perhaps destroying the
        // owner, before this ticket is done with it.
        const std::lock_guard lock(owner.mutex_);
        if (--owner.count_ == 0) owner.none_.notify_all();
    }
    PendingAnswers& owner;
};

std::shared_ptr<void> PendingAnswers::track() {
    {
        const std::lock_guard lock(mutex_);
        ++count_;
    }
    // The shared pointer to void still runs the Ticket's destructor when its last copy goes, which
    // is what lowers the count.
    return std::make_shared<Ticket>(*this);
}

void PendingAnswers::waitUntilNone() {
    std::unique_lock lock(mutex_);
    none_.wait(lock, [this] { return count_ == 0; });
}

HttpFront::HttpFront(Api& api, const Settings& settings, std::unique_ptr<StaticFiles> web,
                     std::unique_ptr<Console> console)
    : api(api),
      settings(settings),
      web(std::move(web)),
      console(std::move(console)),
      limits(settings.maxConnections, settings.maxConnectionsPerAddress),
      limitLog(settings.log),
      requests("http-request", settings.requestThreads),
      logins("http-login", loginThreadsOf(settings), settings.maxWaitingLogins) {}

}  // namespace nimbrel::server
