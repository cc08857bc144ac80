// Concurrent writes share transactions: the writes waiting when a writer comes free go into one
// COMMIT, each in its own savepoint, so a failing job is undone alone and a job that lost a
// collision runs again; and a burst of game_log calls takes far fewer commits than records.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "TestServer.h"

namespace {

using namespace testing_support;
using nimbrel::server::Connection;
using nimbrel::server::Store;
using nimbrel::server::StoreError;

// Waits (at most 20 s) until the condition holds.
template <class F>
bool eventually(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Keeps every writer of the store busy with a job that waits for release(), so that the writes
// started meanwhile wait in its queue. One more such job waits there too.
class BusyWriters {
  public:
    explicit BusyWriters(Store& store) : release_(go_.get_future().share()) {
        for (;;) {
            threads_.emplace_back([&store, this] {
                store.write([this](Connection&) {
                    ++running_;
                    release_.wait();
                });
            });
            // A job queued while no writer is busy yet may only be on its way to one; once a
            // writer is held, a queued job stays queued.
            const int all = static_cast<int>(threads_.size());
            const bool settled = eventually([&] {
                return running_ == all || (running_ == all - 1 && running_ > 0 && store.queuedWrites() > 0);
            });
            if (!settled) throw std::runtime_error("the writers did not take up the jobs");
            if (running_ < all) return;
        }
    }
    ~BusyWriters() { release(); }

    // The writers held; each makes one commit when released.
    int held() const { return running_; }

    void release() {
        if (released_) return;
        released_ = true;
        go_.set_value();
        for (auto& t : threads_)
            t.join();
    }

  private:
    std::promise<void> go_;
    std::shared_future<void> release_;
    std::atomic<int> running_{0};
    bool released_ = false;
    std::vector<std::thread> threads_;
};

std::int64_t count(Store& store, const std::string& sql) {
    return store.read([&](Connection& c) {
        auto& q = c.query(sql);
        const auto n = q.step() ? q.integer(0) : -1;
        q.reset();
        return n;
    });
}

void insertGame(Connection& c, std::int64_t id) {
    c.query("INSERT INTO games(id, game_key, created_at) VALUES(?,'k',0)").bind(1, id).run();
}

// Runs the tasks (each ending in a write), each on a thread of its own, while the writers are
// busy; lets the writers go once all the writes wait in the queue behind them. Each task's
// failure, if any, lands in its slot of errors.
struct LinedUp {
    std::uint64_t commits = 0;  // commits made from the release on
    int held = 0;               // writers that were busy
    std::vector<std::exception_ptr> errors;
};

LinedUp lineUpTasks(Store& store, const std::vector<std::function<void()>>& tasks) {
    LinedUp result;
    result.errors.resize(tasks.size());
    BusyWriters busy(store);
    const auto queuedBefore = store.queuedWrites();
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < tasks.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                tasks[i]();
            } catch (...) {
                result.errors[i] = std::current_exception();
            }
        });
    EXPECT_TRUE(eventually([&] { return store.queuedWrites() == queuedBefore + tasks.size(); }));
    const auto before = store.stats().commits;
    result.held = busy.held();
    busy.release();
    for (auto& t : threads)
        t.join();
    result.commits = store.stats().commits - before;
    return result;
}

LinedUp lineUp(Store& store, const std::vector<std::function<void(Connection&)>>& jobs) {
    std::vector<std::function<void()>> tasks;
    for (const auto& job : jobs)
        tasks.emplace_back([&store, &job] { store.write(job); });
    return lineUpTasks(store, tasks);
}

TEST(GroupCommit, WritesWaitingTogetherShareOneCommit) {
    TestDatabase database;
    auto store = Store::open(database.location(), Store::Mode::CreateIfMissing);
    std::vector<std::function<void(Connection&)>> jobs;
    for (int i = 0; i < 20; ++i)
        jobs.emplace_back([i](Connection& c) { insertGame(c, 100 + i); });
    const LinedUp run = lineUp(*store, jobs);
    for (const auto& e : run.errors)
        EXPECT_FALSE(e);
    // One commit per busy writer, and one for the waiting job among them and all twenty.
    EXPECT_EQ(run.commits, static_cast<std::uint64_t>(run.held) + 1);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM games WHERE id BETWEEN 100 AND 119"), 20);
}

TEST(GroupCommit, AFailingJobIsUndoneAloneAndTheOthersCommit) {
    TestDatabase database;
    auto store = Store::open(database.location(), Store::Mode::CreateIfMissing);
    store->write([](Connection& c) { insertGame(c, 1); });
    std::vector<std::function<void(Connection&)>> jobs;
    for (int i = 0; i < 12; ++i) {
        jobs.emplace_back([i](Connection& c) {
            insertGame(c, 100 + i);
            if (i == 3) throw std::runtime_error("the job gives up");
            if (i == 7)  // a check constraint: no run can mend it
                c.query(
                     "INSERT INTO accounts(game_id, kind, universal_id, created_at) VALUES(1,'bogus','u',0)")
                    .run();
        });
    }
    const LinedUp run = lineUp(*store, jobs);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(static_cast<bool>(run.errors[i]), i == 3 || i == 7) << i;
    EXPECT_THROW(std::rethrow_exception(run.errors[3]), std::runtime_error);
    EXPECT_THROW(std::rethrow_exception(run.errors[7]), StoreError);
    EXPECT_EQ(run.commits, static_cast<std::uint64_t>(run.held) + 1);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM games WHERE id BETWEEN 100 AND 111"), 10);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM games WHERE id IN (103, 107)"), 0);
}

TEST(GroupCommit, AStatementSentWithoutWaitingThatFailsFailsItsOwnJobOnly) {
    TestDatabase database;
    auto store = Store::open(database.location(), Store::Mode::CreateIfMissing);
    store->write([](Connection& c) { insertGame(c, 1); });
    const auto queueGame = [](Connection& c, int id) {
        c.query("INSERT INTO games(id, game_key, created_at) VALUES(?,'k',0)").bind(1, id).queue(0);
    };
    const auto queueBogus = [](Connection& c) {  // a check constraint: no run can mend it
        c.query("INSERT INTO accounts(game_id, kind, universal_id, created_at) VALUES(1,'bogus','u',0)")
            .queue(0);
    };
    // Alone: the failure comes out of the write, and nothing of the job stays.
    EXPECT_THROW(store->write([&](Connection& c) {
        queueGame(c, 50);
        queueBogus(c);
    }),
                 StoreError);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM games WHERE id=50"), 0);

    // In company the failure shows at the COMMIT, or in a later job's statement that waits for
    // its answer; either way it is its own job's alone.
    for (const bool othersWait : {false, true}) {
        const int base = othersWait ? 200 : 100;
        std::vector<std::function<void(Connection&)>> jobs;
        for (int i = 0; i < 12; ++i) {
            jobs.emplace_back([&, i, othersWait, base](Connection& c) {
                const bool fails = i == 5 || i == 9;
                if (othersWait && !fails) c.query("SELECT COUNT(*) FROM games").run();
                queueGame(c, base + i);
                if (fails) queueBogus(c);
            });
        }
        const LinedUp run = lineUp(*store, jobs);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(static_cast<bool>(run.errors[i]), i == 5 || i == 9) << i << " " << othersWait;
        EXPECT_EQ(run.commits, static_cast<std::uint64_t>(run.held) + 1) << othersWait;
        EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM games WHERE id BETWEEN " + std::to_string(base) +
                                    " AND " + std::to_string(base + 11)),
                  10)
            << othersWait;
    }
}

TEST(GroupCommit, AJobThatLosesACollisionIsRolledBackToItsSavepointAndRunsAgain) {
    if (!TestDatabase::onPostgres()) GTEST_SKIP() << "PostgreSQL only: SQLite's one writer has no collisions";
    TestDatabase database;
    auto store = Store::open(database.location(), Store::Mode::CreateIfMissing);
    store->write([](Connection& c) { insertGame(c, 1); });
    std::atomic<int> runs{0};
    std::vector<std::function<void(Connection&)>> jobs;
    for (int i = 0; i < 8; ++i) {
        jobs.emplace_back([i, &runs](Connection& c) {
            insertGame(c, 100 + i);
            // The first two runs collide with a key taken meanwhile (unique_violation): the
            // batch's run without savepoints, then its run with them. Had the savepoint not undone
            // the insert above, the job's third run, alone, would collide on that.
            if (i == 4 && runs++ < 2) insertGame(c, 1);
        });
    }
    const LinedUp run = lineUp(*store, jobs);
    for (const auto& e : run.errors)
        EXPECT_FALSE(e);
    EXPECT_EQ(runs, 3);
    // The batch's commit, and the job's own when it ran again alone.
    EXPECT_EQ(run.commits, static_cast<std::uint64_t>(run.held) + 2);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM games WHERE id BETWEEN 100 AND 107"), 8);
}

TEST(GroupCommit, SixtyFourConcurrentRecordsTakeFarFewerCommitsAndAreEachStoredOnce) {
    TestServer server;
    constexpr int kPlayers = 64;
    const auto record = [](int eventId) {
        return nlohmann::json{{"Timestamp", 1}, {"LevelTime", 1}, {"Level", 1}, {"EventID", eventId}};
    };
    std::vector<std::unique_ptr<Client>> players;
    for (int p = 0; p < kPlayers; ++p) {
        const std::string name = "p" + std::to_string(p);
        server.addUser(name, "pw");
        players.push_back(std::make_unique<Client>(server.port(), TestServer::kGameId, server.key()));
        Client& player = *players.back();
        ASSERT_EQ(
            player.callOn(server.api(), "login", Verb::Post, {{"Username", name}, {"Password", "pw"}}, true)
                .code,
            200);
        ASSERT_EQ(player.callOn(server.api(), "game_log", Verb::Post, record(-1)).code, 200);
    }
    std::atomic<int> ok{0};
    std::vector<std::function<void()>> posts;
    for (int p = 0; p < kPlayers; ++p)
        posts.emplace_back([&, p] {
            if (players[p]->callOn(server.api(), "game_log", Verb::Post, record(p)).code == 200) ++ok;
        });
    const LinedUp run = lineUpTasks(server.db(), posts);
    EXPECT_EQ(ok, kPlayers);
    // One commit per busy writer, then the 64 records and the writer's job that waited with them,
    // in one or two transactions (as many as a transaction may take): not 64.
    EXPECT_LE(run.commits, static_cast<std::uint64_t>(run.held) + 2) << run.commits << " commits";
    EXPECT_EQ(count(server.db(), "SELECT COUNT(*) FROM events WHERE event_id>=0"), kPlayers);
    EXPECT_EQ(count(server.db(), "SELECT COUNT(DISTINCT event_id) FROM events WHERE event_id>=0"), kPlayers);
}

}  // namespace
