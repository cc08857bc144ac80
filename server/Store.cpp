/*
 * Chooses the store from the form of its location and ties each watcher to both sources of change:
 * this store's own announcements and, where the backend offers it, a feed from others.
 */
#include "server/Store.h"

#include "server/PgStore.h"
#include "server/SqliteStore.h"

namespace nimbrel::server {

bool Store::isPostgresLocation(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

void Store::announce(Connection& c, const RowChange& change) {
    tellOthers(c, change);
    watchers_.announce(&c, change);
}

std::unique_ptr<RowWatch> Store::watch(RowWatcher& watcher) {
    class Watch final : public RowWatch {
      public:
        Watch(RowWatchers& watchers, RowWatcher& watcher) : watchers_(watchers), watcher_(watcher) {
            watchers_.add(watcher_);
        }
        ~Watch() override {
            // Ends the other source first, while the watcher is still registered here.
            others.reset();
            watchers_.remove(watcher_);
        }
        std::unique_ptr<RowWatch> others;

      private:
        RowWatchers& watchers_;
        RowWatcher& watcher_;
    };
    auto w = std::make_unique<Watch>(watchers_, watcher);
    w->others = followOthers(watcher);
    // With no separate source to wait for, the watcher is told at once.
    if (!w->others) watcher.following(true);
    return w;
}

std::unique_ptr<Store> Store::open(const std::string& location, Mode mode) {
    if (isPostgresLocation(location)) return PgStore::open(location, mode);
    return SqliteStore::open(location, mode);
}

}  // namespace nimbrel::server
