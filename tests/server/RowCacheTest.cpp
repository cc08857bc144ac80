// The remembered rows on their own: what is kept, what a change drops, what a change told while
// rows were being read refuses, and the text a change travels as between processes.

#include <gtest/gtest.h>

#include "server/RowCache.h"

namespace {

using nimbrel::server::CachedSession;
using nimbrel::server::changeFromText;
using nimbrel::server::changeText;
using nimbrel::server::Game;
using nimbrel::server::RowCache;
using nimbrel::server::RowChange;

// Session id, account id; the key hash is "k<id>".
CachedSession row(std::int64_t id, std::int64_t account, std::int64_t lastSeen = 100) {
    return {{id, account, false}, lastSeen};
}

std::string key(std::int64_t id) {
    return "k" + std::to_string(id);
}

Game game(std::int64_t id) {
    Game g;
    g.id = id;
    g.key = std::string(32, 'g');
    return g;
}

// Makes the cache follow changes and hold games 18 and 19 and sessions 1 (account 5), 2 (account
// 5) and 3 (account 6) of game 18.
void fill(RowCache& cache) {
    cache.following(true);
    const auto generation = cache.generation();
    cache.keepGame(game(18), generation);
    cache.keepGame(game(19), generation);
    cache.keepSession(18, key(1), row(1, 5), generation);
    cache.keepSession(18, key(2), row(2, 5), generation);
    cache.keepSession(18, key(3), row(3, 6), generation);
}

TEST(RowCache, AChangeDropsWhatItNamesAndNothingElse) {
    struct Case {
        const char* what;
        RowChange change;
        std::vector<std::int64_t> gamesLeft;
        std::vector<std::int64_t> sessionsLeft;
    };
    const Case cases[] = {
        {"a game", RowChange::game(18), {19}, {1, 2, 3}},
        {"an account's sessions", RowChange::account(5), {18, 19}, {3}},
        {"one session", RowChange::session(2), {18, 19}, {1, 3}},
        {"a row nobody holds", RowChange::session(77), {18, 19}, {1, 2, 3}},
        {"everything", RowChange::everything(), {}, {}},
    };
    for (const auto& c : cases) {
        RowCache cache(RowCache::Limits{});
        fill(cache);
        cache.changed(c.change);
        std::vector<std::int64_t> games, sessions;
        for (const std::int64_t id : {18, 19})
            if (cache.game(id)) games.push_back(id);
        for (const std::int64_t id : {1, 2, 3})
            if (const auto s = cache.session(18, key(id))) {
                EXPECT_EQ(s->session.id, id) << c.what;
                sessions.push_back(id);
            }
        EXPECT_EQ(games, c.gamesLeft) << c.what;
        EXPECT_EQ(sessions, c.sessionsLeft) << c.what;
    }
}

TEST(RowCache, RowsReadBeforeAChangeAreNotKept) {
    RowCache cache(RowCache::Limits{});
    cache.following(true);
    // Read, then a login elsewhere supersedes the session, then the reader tries to keep it.
    const auto beforeLogin = cache.generation();
    cache.changed(RowChange::account(5));
    cache.keepSession(18, key(1), row(1, 5), beforeLogin);
    cache.keepGame(game(18), beforeLogin);
    EXPECT_FALSE(cache.session(18, key(1)));
    EXPECT_FALSE(cache.game(18));
    // The same rows read after the change are kept.
    const auto afterLogin = cache.generation();
    cache.keepSession(18, key(1), row(1, 5), afterLogin);
    EXPECT_TRUE(cache.session(18, key(1)));
    // A session is found only under its own game.
    EXPECT_FALSE(cache.session(19, key(1)));
}

TEST(RowCache, NothingIsKeptWhileChangesCannotBeFollowed) {
    RowCache cache(RowCache::Limits{});
    cache.keepGame(game(18), cache.generation());  // not following yet
    EXPECT_FALSE(cache.game(18));
    cache.following(true);
    cache.keepGame(game(18), cache.generation());
    cache.keepSession(18, key(1), row(1, 5), cache.generation());
    ASSERT_TRUE(cache.game(18));
    cache.following(false);  // the listener connection dropped
    EXPECT_FALSE(cache.game(18));
    EXPECT_FALSE(cache.session(18, key(1)));
    cache.keepGame(game(18), cache.generation());
    EXPECT_EQ(cache.gameCount(), 0u);
}

TEST(RowCache, ItsSizeIsBoundedAndTheLeastRecentlyUsedSessionGoesFirst) {
    RowCache cache(RowCache::Limits{2, 3});
    cache.following(true);
    for (const std::int64_t id : {1, 2, 3})
        cache.keepSession(18, key(id), row(id, id + 10), cache.generation());
    ASSERT_TRUE(cache.session(18, key(1)));  // 1 is now the most recently used
    cache.keepSession(18, key(4), row(4, 14), cache.generation());
    EXPECT_EQ(cache.sessionCount(), 3u);
    EXPECT_FALSE(cache.session(18, key(2)));
    for (const std::int64_t id : {1, 3, 4})
        EXPECT_TRUE(cache.session(18, key(id))) << id;
    // The indexes follow evictions: dropping an evicted session's account touches nobody else.
    cache.changed(RowChange::account(12));
    EXPECT_EQ(cache.sessionCount(), 3u);

    for (const std::int64_t id : {1, 2, 3})
        cache.keepGame(game(id), cache.generation());
    EXPECT_EQ(cache.gameCount(), 2u);
    EXPECT_TRUE(cache.game(3));  // the last one kept is there
}

TEST(RowCache, LastSeenOnlyMovesForward) {
    RowCache cache(RowCache::Limits{});
    fill(cache);
    cache.touch(18, key(1), 500);
    cache.touch(18, key(1), 400);  // an older write finishing late
    cache.touch(18, key(9), 900);  // not kept: stays so
    EXPECT_EQ(cache.session(18, key(1))->lastSeen, 500);
    EXPECT_FALSE(cache.session(18, key(9)));
    // Keeping a newer read of the same session replaces the entry rather than adding one.
    cache.keepSession(18, key(1), row(1, 5, 600), cache.generation());
    EXPECT_EQ(cache.session(18, key(1))->lastSeen, 600);
    EXPECT_EQ(cache.sessionCount(), 3u);
    cache.forget(18, key(1));
    EXPECT_FALSE(cache.session(18, key(1)));
    EXPECT_FALSE(cache.game(18));
    EXPECT_TRUE(cache.session(18, key(2)));
}

TEST(RowChange, TravelsAsTextAndGarbledTextMeansEverything) {
    for (const auto& change : {RowChange::game(18), RowChange::account(0),
                               RowChange::session(9007199254740993), RowChange::everything()})
        EXPECT_EQ(changeFromText(changeText(change)), change) << changeText(change);
    EXPECT_EQ(changeText(RowChange::game(18)), "g:18");
    for (const char* garbled :
         {"", "g", "g:", "g:-1", "g:1x", "x:5", "g;5", "g:99999999999999999999", " g:5"})
        EXPECT_EQ(changeFromText(garbled), RowChange::everything()) << garbled;
}

}  // namespace
