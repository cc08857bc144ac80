#include "server/RowCache.h"

#include <algorithm>
#include <vector>

namespace nimbrel::server {

RowCache::RowCache(Limits limits) : limits_(limits) {}

std::string RowCache::keyOf(std::int64_t gameId, const std::string& keyHash) {
    return std::to_string(gameId) + ':' + keyHash;
}

std::optional<Game> RowCache::game(std::int64_t id) {
    const std::lock_guard lock(mutex_);
    const auto it = games_.find(id);
    if (it == games_.end()) return std::nullopt;
    return it->second;
}

std::optional<CachedSession> RowCache::session(std::int64_t gameId, const std::string& keyHash) {
    const std::lock_guard lock(mutex_);
    const auto it = byKey_.find(keyOf(gameId, keyHash));
    if (it == byKey_.end()) return std::nullopt;
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->row;
}

std::uint64_t RowCache::generation() {
    const std::lock_guard lock(mutex_);
    return generation_;
}

void RowCache::keepGame(const Game& game, std::uint64_t generation) {
    const std::lock_guard lock(mutex_);
    if (!following_ || generation != generation_ || limits_.games == 0) return;
    if (games_.size() >= limits_.games && !games_.count(game.id)) games_.erase(games_.begin());
    games_.insert_or_assign(game.id, game);
}

void RowCache::keepSession(std::int64_t gameId, const std::string& keyHash, const CachedSession& row,
                           std::uint64_t generation) {
    const std::lock_guard lock(mutex_);
    if (!following_ || generation != generation_ || limits_.sessions == 0) return;
    std::string key = keyOf(gameId, keyHash);
    if (const auto it = byKey_.find(key); it != byKey_.end()) eraseSession(it->second);
    if (const auto it = bySession_.find(row.session.id); it != bySession_.end()) eraseSession(it->second);
    while (lru_.size() >= limits_.sessions)
        eraseSession(std::prev(lru_.end()));
    lru_.push_front({std::move(key), row});
    const auto entry = lru_.begin();
    byKey_.emplace(entry->key, entry);
    byAccount_.emplace(row.session.accountId, entry);
    bySession_.emplace(row.session.id, entry);
}

void RowCache::touch(std::int64_t gameId, const std::string& keyHash, std::int64_t lastSeen) {
    const std::lock_guard lock(mutex_);
    const auto it = byKey_.find(keyOf(gameId, keyHash));
    if (it == byKey_.end()) return;
    auto& row = it->second->row;
    row.lastSeen = std::max(row.lastSeen, lastSeen);
}

void RowCache::forget(std::int64_t gameId, const std::optional<std::string>& keyHash) {
    const std::lock_guard lock(mutex_);
    ++generation_;
    games_.erase(gameId);
    if (!keyHash) return;
    if (const auto it = byKey_.find(keyOf(gameId, *keyHash)); it != byKey_.end()) eraseSession(it->second);
}

void RowCache::changed(const RowChange& change) {
    const std::lock_guard lock(mutex_);
    ++generation_;
    switch (change.kind) {
        case RowChange::Kind::Game:
            games_.erase(change.id);
            break;
        case RowChange::Kind::Account: {
            std::vector<Lru::iterator> gone;
            const auto [first, last] = byAccount_.equal_range(change.id);
            for (auto it = first; it != last; ++it)
                gone.push_back(it->second);
            for (const auto entry : gone)
                eraseSession(entry);
            break;
        }
        case RowChange::Kind::Session:
            if (const auto it = bySession_.find(change.id); it != bySession_.end()) eraseSession(it->second);
            break;
        case RowChange::Kind::Everything:
            clear();
            break;
    }
}

void RowCache::following(bool on) {
    const std::lock_guard lock(mutex_);
    clear();
    following_ = on;
}

std::size_t RowCache::gameCount() {
    const std::lock_guard lock(mutex_);
    return games_.size();
}

std::size_t RowCache::sessionCount() {
    const std::lock_guard lock(mutex_);
    return lru_.size();
}

void RowCache::eraseSession(Lru::iterator entry) {
    byKey_.erase(entry->key);
    bySession_.erase(entry->row.session.id);
    const auto [first, last] = byAccount_.equal_range(entry->row.session.accountId);
    for (auto it = first; it != last; ++it) {
        if (it->second == entry) {
            byAccount_.erase(it);
            break;
        }
    }
    lru_.erase(entry);
}

void RowCache::clear() {
    ++generation_;
    games_.clear();
    lru_.clear();
    byKey_.clear();
    byAccount_.clear();
    bySession_.clear();
}

}  // namespace nimbrel::server
