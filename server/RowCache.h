#pragma once
// The rows a game_log request needs, kept in memory so that a record costs no read: games by id,
// and live sessions by game and key hash. Only rows read from the database are kept (an unknown
// key is looked up in the database every time), at most a fixed number of each; the session used
// least recently goes first.
//
// What is kept may be out of date by a moment (another process may have just superseded a
// session). A write made from kept rows therefore confirms them in its own transaction (see
// once() in Call.h), and the request is answered from the database when they do not hold. The
// store's watch (Store::watch) drops changed rows as soon as they are committed, so that this
// stays rare; while the watch cannot follow the changes, nothing is kept.
//
// How long a row can stay out of date: changes made in this process are dropped before the write
// that made them returns. On PostgreSQL another process's change arrives by NOTIFY moments after
// its commit. On SQLite another process's commit is noticed at the start of this process's next
// write batch (PRAGMA data_version), so until the next write; but only game_log uses remembered
// rows, and it writes, confirming them in that same batch. The bound therefore costs at most one
// extra round through the database, never a different answer.

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/Call.h"
#include "server/RowChanges.h"

namespace nimbrel::server {

struct CachedSession {
    Session session;
    std::int64_t lastSeen = 0;  // seconds, as last stored (never later than the stored value)
};

class RowCache final : public RowWatcher {
  public:
    struct Limits {
        std::size_t games = 1024;
        std::size_t sessions = 65536;
    };

    explicit RowCache(Limits limits);

    std::optional<Game> game(std::int64_t id);
    // A live session; counts as a use.
    std::optional<CachedSession> session(std::int64_t gameId, const std::string& keyHash);

    // Taken before reading rows to keep: when a change is told in between, keeping them is
    // refused (they may predate the change).
    std::uint64_t generation();
    void keepGame(const Game& game, std::uint64_t generation);
    void keepSession(std::int64_t gameId, const std::string& keyHash, const CachedSession& row,
                     std::uint64_t generation);
    // Raises the last_seen of a kept session to what a committed write stored.
    void touch(std::int64_t gameId, const std::string& keyHash, std::int64_t lastSeen);
    // Drops the game and, when given, that session: the database disagreed with them.
    void forget(std::int64_t gameId, const std::optional<std::string>& keyHash);

    void changed(const RowChange& change) override;
    void following(bool on) override;

    std::size_t gameCount();
    std::size_t sessionCount();

  private:
    struct Entry {
        std::string key;
        CachedSession row;
    };
    using Lru = std::list<Entry>;

    static std::string keyOf(std::int64_t gameId, const std::string& keyHash);
    // These run with the mutex held.
    void eraseSession(Lru::iterator it);
    void clear();

    const Limits limits_;
    std::mutex mutex_;
    bool following_ = false;
    std::uint64_t generation_ = 0;
    std::unordered_map<std::int64_t, Game> games_;
    Lru lru_;  // most recently used first
    std::unordered_map<std::string, Lru::iterator> byKey_;
    std::unordered_multimap<std::int64_t, Lru::iterator> byAccount_;
    std::unordered_map<std::int64_t, Lru::iterator> bySession_;
};

}  // namespace nimbrel::server
