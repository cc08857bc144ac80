// A store tells its watchers of committed changes: its own at once, and those of other connections
// (another server process, an administration command) as its engine can: SQLite at its next write,
// PostgreSQL through a listener connection, which comes back when it is lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "TestServer.h"
#include "server/Postgres.h"

namespace {

using namespace testing_support;
using nimbrel::server::Connection;
using nimbrel::server::RowChange;
using nimbrel::server::Store;

class Heard final : public nimbrel::server::RowWatcher {
  public:
    void changed(const RowChange& change) override {
        const std::lock_guard lock(mutex_);
        changes_.push_back(change);
        wake_.notify_all();
    }
    void following(bool on) override {
        const std::lock_guard lock(mutex_);
        follows_.push_back(on);
        wake_.notify_all();
    }

    // Waits (at most 20 s, so that a lost notice fails the test instead of hanging it) until the
    // condition holds for what was heard.
    bool waitFor(const std::function<bool(const std::vector<RowChange>&, const std::vector<bool>&)>& done) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, std::chrono::seconds(20), [&] { return done(changes_, follows_); });
    }
    bool waitUntilFollowing() {
        return waitFor([](const auto&, const auto& follows) { return !follows.empty() && follows.back(); });
    }
    std::size_t count(const RowChange& change) {
        const std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(changes_.begin(), changes_.end(), change));
    }
    void forget() {
        const std::lock_guard lock(mutex_);
        changes_.clear();
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<RowChange> changes_;
    std::vector<bool> follows_;
};

bool covers(const std::vector<RowChange>& heard, const RowChange& change) {
    return std::any_of(heard.begin(), heard.end(),
                       [&](const RowChange& c) { return c == change || c == RowChange::everything(); });
}

TEST(StoreWatch, ACommittedChangeIsToldOnceBeforeTheWriteReturnsAndARolledBackOneNever) {
    TestDatabase database;
    auto store = Store::open(database.location(), Store::Mode::CreateIfMissing);
    Heard heard;
    const auto watch = store->watch(heard);
    ASSERT_TRUE(heard.waitUntilFollowing());

    store->write([&](Connection& c) { store->announce(c, RowChange::game(1)); });
    EXPECT_EQ(heard.count(RowChange::game(1)), 1u);
    EXPECT_THROW(store->write([&](Connection& c) {
        store->announce(c, RowChange::game(2));
        throw std::runtime_error("the job gives up");
    }),
                 std::runtime_error);
    EXPECT_EQ(heard.count(RowChange::game(2)), 0u);
    if (!TestDatabase::onPostgres()) return;

    // The same through another store, whose notices come by the listener.
    auto other = Store::open(database.location(), Store::Mode::MustExist);
    other->write([&](Connection& c) { other->announce(c, RowChange::game(4)); });
    EXPECT_THROW(other->write([&](Connection& c) {
        other->announce(c, RowChange::game(5));
        throw std::runtime_error("the job gives up");
    }),
                 std::runtime_error);
    other->write([&](Connection& c) { other->announce(c, RowChange::session(6)); });
    // The listener hears in commit order: once the last change is in, so would be any notice of
    // the rolled-back one, and a second copy of this store's own.
    ASSERT_TRUE(heard.waitFor([](const auto& changes, const auto&) {
        return std::count(changes.begin(), changes.end(), RowChange::session(6)) == 1;
    }));
    EXPECT_EQ(heard.count(RowChange::game(4)), 1u);
    EXPECT_EQ(heard.count(RowChange::game(5)), 0u);
    EXPECT_EQ(heard.count(RowChange::game(1)), 1u);
}

TEST(StoreWatch, ChangesCommittedThroughAnotherConnectionReachTheWatcher) {
    TestDatabase database;
    auto store = Store::open(database.location(), Store::Mode::CreateIfMissing);
    auto other = Store::open(database.location(), Store::Mode::MustExist);
    Heard heard;
    const auto watch = store->watch(heard);
    ASSERT_TRUE(heard.waitUntilFollowing());
    const auto noteThatNothingChanged = [&] { store->write([](Connection&) {}); };

    nimbrel::server::addGame(*other, 18, randomKey(), "elsewhere", {}, false);
    noteThatNothingChanged();  // SQLite looks at the start of each write
    EXPECT_TRUE(
        heard.waitFor([](const auto& changes, const auto&) { return covers(changes, RowChange::game(18)); }));

    heard.forget();
    nimbrel::server::GameFlags off;
    off.loggingEnabled = false;
    nimbrel::server::setGameStatus(*other, 18, off);
    noteThatNothingChanged();
    EXPECT_TRUE(
        heard.waitFor([](const auto& changes, const auto&) { return covers(changes, RowChange::game(18)); }));

    if (!TestDatabase::onPostgres()) {
        // The store's own commits are not taken for another connection's.
        heard.forget();
        noteThatNothingChanged();
        noteThatNothingChanged();
        EXPECT_EQ(heard.count(RowChange::everything()), 0u);
    }
}

TEST(StoreWatch, ALostListenerConnectionIsToldAndComesBack) {
    if (!TestDatabase::onPostgres()) GTEST_SKIP() << "PostgreSQL only";
    TestDatabase database;
    auto store = Store::open(database.location(), Store::Mode::CreateIfMissing);
    auto other = Store::open(database.location(), Store::Mode::MustExist);
    Heard heard;
    const auto watch = store->watch(heard);
    ASSERT_TRUE(heard.waitUntilFollowing());

    // As a server restart would: end the listener's session (this test's, named after its schema).
    nimbrel::server::PgConnection admin(database.location());
    admin.exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
        "application_name=current_setting('application_name') AND query LIKE 'LISTEN %' AND "
        "pid<>pg_backend_pid()");
    ASSERT_TRUE(heard.waitFor([](const auto&, const auto& follows) {
        return follows == std::vector<bool>{true, false, true};
    }));
    other->write([&](Connection& c) { other->announce(c, RowChange::account(7)); });
    EXPECT_TRUE(heard.waitFor([](const auto& changes, const auto&) {
        return std::count(changes.begin(), changes.end(), RowChange::account(7)) == 1;
    }));
}

}  // namespace
