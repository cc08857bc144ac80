#pragma once
// Telling caches that rows changed: what changed, who wants to hear it, and the text a change
// travels as between server processes (a PostgreSQL notification payload).

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::server {

// One committed change to rows a cache may hold.
struct RowChange {
    enum class Kind {
        Game,        // the games row with this id
        Account,     // every session of this account (a login supersedes or ends them)
        Session,     // the sessions row with this id (a logout)
        Everything,  // anything may have changed (another process committed something unknown)
    };
    Kind kind = Kind::Everything;
    std::int64_t id = 0;

    static RowChange game(std::int64_t id) { return {Kind::Game, id}; }
    static RowChange account(std::int64_t id) { return {Kind::Account, id}; }
    static RowChange session(std::int64_t id) { return {Kind::Session, id}; }
    static RowChange everything() { return {Kind::Everything, 0}; }
    bool operator==(const RowChange&) const = default;
};

// The change as a short text ("g:18", "a:5", "s:9", "*"), and back. A text that is not one of
// these reads as Everything, so a garbled notice can only make a cache forget too much.
std::string changeText(const RowChange& change);
RowChange changeFromText(std::string_view text);

// Hears of changes. Calls come from the store's threads (its writer, its listener), one at a
// time per watcher; they must be quick and must not call back into the store.
class RowWatcher {
  public:
    RowWatcher() = default;
    RowWatcher(const RowWatcher&) = delete;
    RowWatcher& operator=(const RowWatcher&) = delete;
    virtual ~RowWatcher() = default;

    // The change is committed.
    virtual void changed(const RowChange& change) = 0;
    // false: changes can no longer be followed (a lost listener connection), so nothing held may
    // be trusted; true: every change committed from now on will be told.
    virtual void following(bool on) = 0;
};

// Ends a watch when destroyed: after that the watcher hears nothing more.
class RowWatch {
  public:
    RowWatch() = default;
    RowWatch(const RowWatch&) = delete;
    RowWatch& operator=(const RowWatch&) = delete;
    virtual ~RowWatch() = default;
};

// The watchers of one store, and the changes each running write job has announced so far,
// which are told only once the job's transaction is committed.
class RowWatchers final {
  public:
    void add(RowWatcher& watcher);
    void remove(RowWatcher& watcher);
    // Tells every watcher, in order.
    void tell(const std::vector<RowChange>& changes);

    // A change made by the job now running on this connection.
    void announce(const void* connection, const RowChange& change);
    // The changes the job on this connection announced (and forgets them): after it succeeded.
    std::vector<RowChange> takeAnnounced(const void* connection);
    // Forgets them: the job failed and its changes were rolled back.
    void dropAnnounced(const void* connection);

  private:
    std::mutex watchersMutex_;
    std::vector<RowWatcher*> watchers_;
    std::mutex announcedMutex_;
    std::vector<std::pair<const void*, RowChange>> announced_;
};

}  // namespace nimbrel::server
