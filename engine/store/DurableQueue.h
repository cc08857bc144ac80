#pragma once
// An ordered list of small texts, each filed under a scope, that outlives the program: what
// append() has returned from survives the process being killed and the power going, until
// remove() takes it away. Ids grow with every append and are never reused, so they give the
// order of appending.
//
//   auto queue = engine::DurableQueue::open(dataDir / "outbox.sqlite");
//   const auto id = queue->append("player-7", payload);
//   ...                                    // the payload is delivered
//   queue->remove(id);
//   for (const auto& item : queue->list("player-7")) resend(item);

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class DurableQueue {
  public:
    struct Item {
        std::int64_t id = 0;
        std::string scope;
        std::string payload;
    };

    virtual ~DurableQueue() = default;

    // Files `payload` under `scope`; the id (> 0) once it is safe on disk, or 0 when it could
    // not be kept (said on stderr).
    virtual std::int64_t append(const std::string& scope, const std::string& payload) = 0;
    // Forgets the item; an unknown id is ignored. Forgetting is not synced on its own: after a
    // power cut an item may come back (never one that was not appended).
    virtual void remove(std::int64_t id) = 0;
    // Everything filed under `scope`, oldest first.
    virtual std::vector<Item> list(const std::string& scope) const = 0;
    // How many items are kept, under every scope.
    virtual std::size_t size() const = 0;

    // A queue in an SQLite file (created if missing). A file that is not a queue is moved aside
    // to `<file>.corrupt` and a new one started, as the settings stores do; a file that cannot
    // be opened at all gives a queue in memory. Either is said once on stderr.
    static std::unique_ptr<DurableQueue> open(const std::filesystem::path& file);
    // A queue in memory only: the same order and ids, gone with the process.
    static std::unique_ptr<DurableQueue> inMemory();
};

}  // namespace engine
