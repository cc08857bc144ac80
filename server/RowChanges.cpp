/*
 * Turns row changes into short text and back, and passes changes to the registered watchers. What
 * a running job announces waits in one list, tagged with its connection, until that connection's
 * entries are taken or dropped; the taken ones are in the form tell() accepts. Watchers and
 * announced changes have a mutex each, so announcing does not wait for a delivery in progress.
 */
#include "server/RowChanges.h"

#include <algorithm>
#include <charconv>

namespace nimbrel::server {

std::string changeText(const RowChange& change) {
    switch (change.kind) {
        case RowChange::Kind::Game:
            return "g:" + std::to_string(change.id);
        case RowChange::Kind::Account:
            return "a:" + std::to_string(change.id);
        case RowChange::Kind::Session:
            return "s:" + std::to_string(change.id);
        case RowChange::Kind::Everything:
            break;
    }
    return "*";
}

RowChange changeFromText(std::string_view text) {
    // The size is checked first so that text[1] exists. The shortest text with an id has three
    // characters ("g:5"), so "*" also leaves here, as Everything.
    if (text.size() < 3 || text[1] != ':') return RowChange::everything();
    std::int64_t id = 0;
    const char* first = text.data() + 2;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, id);
    // "g:18x" parses as 18 but stops at the x, so end != last rejects it; an id too large for 64
    // bits sets ec.
    if (ec != std::errc() || end != last || id < 0) return RowChange::everything();
    switch (text[0]) {
        case 'g':
            return RowChange::game(id);
        case 'a':
            return RowChange::account(id);
        case 's':
            return RowChange::session(id);
        default:
            return RowChange::everything();
    }
}

void RowWatchers::add(RowWatcher& watcher) {
    const std::lock_guard lock(watchersMutex_);
    watchers_.push_back(&watcher);
}

void RowWatchers::remove(RowWatcher& watcher) {
    const std::lock_guard lock(watchersMutex_);
    watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), &watcher), watchers_.end());
}

void RowWatchers::tell(const std::vector<RowChange>& changes) {
    if (changes.empty()) return;
    // Held during the calls themselves: remove() cannot return while a delivery is running, and a
    // watcher must not call add, remove or tell from changed().
    const std::lock_guard lock(watchersMutex_);
    for (RowWatcher* watcher : watchers_)
        for (const auto& change : changes)
            watcher->changed(change);
}

void RowWatchers::announce(const void* connection, const RowChange& change) {
    const std::lock_guard lock(announcedMutex_);
    announced_.emplace_back(connection, change);
}

std::vector<RowChange> RowWatchers::takeAnnounced(const void* connection) {
    std::vector<RowChange> taken;
    const std::lock_guard lock(announcedMutex_);
    for (const auto& [c, change] : announced_)
        if (c == connection) taken.push_back(change);
    std::erase_if(announced_, [&](const auto& entry) { return entry.first == connection; });
    return taken;
}

void RowWatchers::dropAnnounced(const void* connection) {
    const std::lock_guard lock(announcedMutex_);
    std::erase_if(announced_, [&](const auto& entry) { return entry.first == connection; });
}

}  // namespace nimbrel::server
