// Two nimbrel-server processes on different ports over one database behave as one server: a
// session opened on one is honoured by the other, a login on one supersedes the session on the
// other at once (even where the other remembers that session's rows), switches set by an
// administration command are honoured by both, and concurrent writes through both keep one best
// score and no duplicate record.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ServerProgram.h"
#include "TestServer.h"
#include "proto/Envelope.h"
#include "server/Admin.h"

namespace {

using namespace testing_support;
using nimbrel::server::Connection;
using nimbrel::server::Store;

// SwitchesSetByAnAdministrationCommandAreHonouredByBoth passes this id again as the text "18" to
// set-status, so the two must change together.
constexpr std::int64_t kGame = 18;

// The parameters of one game_log call. Only the event id varies, so a test gives each phase its
// own id and later counts the rows of that phase with a WHERE on event_id.
nlohmann::json record(int eventId) {
    return {{"Timestamp", 1}, {"LevelTime", 1}, {"Level", 1}, {"EventID", eventId}};
}

// The complete body of a refusal, with no value in the middle field. Comparing whole bodies pins
// the message as well as the code, so two refusals with the same code can't be confused.
std::string failure(int code, const char* text) {
    return proto::buildEnvelope({code, std::nullopt, std::string(text)});
}

// Each test gets a fresh database holding one game and the users ana and ben, and two server
// processes running over it. The processes are given nothing in common but the database location,
// so whatever one knows of the other's work must come from there.
class TwoProcesses : public ::testing::Test {
  protected:
    void SetUp() override {
        auto store = Store::open(database.location(), Store::Mode::CreateIfMissing);
        nimbrel::server::addGame(*store, kGame, key, "two processes", {}, false);
        for (const char* name : {"ana", "ben"})
            nimbrel::server::addUser(*store, testSettings(), kGame, name, "pw", std::nullopt);
        // Setup is finished and this handle given up before either server starts, so both find the
        // game and the users already there.
        store.reset();
        first = std::make_unique<ServeProcess>(database.location());
        second = std::make_unique<ServeProcess>(database.location());
    }

    // A client on the other process holding the same session.
    Client sameSession(const Client& c, std::uint16_t port) {
        // No login happens here: the two copied values are all that the other client presents. The
        // process on that port did not open the session, so it has to look it up.
        Client other(port, kGame, key);
        other.apiKey = c.apiKey;
        other.universalId = c.universalId;
        return other;
    }

    // Reads one number straight from the database, past both servers, through a handle opened for
    // this call. A query without a row gives -1, which no COUNT can return, so an empty result
    // never passes for a zero.
    std::int64_t single(const std::string& sql) {
        auto store = Store::open(database.location(), Store::Mode::MustExist);
        return store->read([&](Connection& c) {
            auto& q = c.query(sql);
            // The value is taken out before the reset, because a column can be read only while the
            // statement stands on its row.
            const auto value = q.step() ? q.integer(0) : -1;
            q.reset();
            return value;
        });
    }

    // Members are destroyed in reverse order, so both server processes go before the database they
    // use. Keep it declared ahead of them.
    TestDatabase database;
    std::string key = randomKey();
    std::unique_ptr<ServeProcess> first;
    std::unique_ptr<ServeProcess> second;
};

TEST_F(TwoProcesses, ASessionOpenedOnOneIsServedByTheOther) {
    Client onFirst(first->port(), kGame, key);
    ASSERT_EQ(onFirst.logIn("ana", "pw").code, 200);
    Client onSecond = sameSession(onFirst, second->port());
    ASSERT_EQ(onSecond.call("game_data", Verb::Post, {{"Name", "level"}, {"Value", "7"}}).code, 200);
    // Written through the second process and read back through the first.
    const Reply fetched = onFirst.call("game_data", Verb::Get, {{"Name", "level"}});
    ASSERT_EQ(fetched.code, 200);
    EXPECT_NE(fetched.body.find("Data"), std::string::npos);
    EXPECT_EQ(
        onSecond
            .call("game_log", Verb::Post, {{"Timestamp", 1}, {"LevelTime", 1}, {"Level", 1}, {"EventID", 5}})
            .code,
        200);
    EXPECT_EQ(single("SELECT COUNT(*) FROM events WHERE event_id=5"), 1);
}

TEST_F(TwoProcesses, ALoginOnTheOtherProcessSupersedesTheSession) {
    Client earlier(first->port(), kGame, key);
    ASSERT_EQ(earlier.logIn("ana", "pw").code, 200);
    Client later(second->port(), kGame, key);
    ASSERT_EQ(later.logIn("ana", "pw").code, 200);
    // This local hides the function record() for the rest of the test, so the calls below pass the
    // parameters themselves.
    const nlohmann::json record = {{"Timestamp", 1}, {"LevelTime", 1}, {"Level", 1}, {"EventID", 9}};
    // Refused even by the process that opened the session and took no part in the later login.
    EXPECT_EQ(earlier.call("game_log", Verb::Post, record).code, 403);
    Client earlierOnSecond = sameSession(earlier, second->port());
    EXPECT_EQ(earlierOnSecond.call("game_log", Verb::Post, record).code, 403);
    Client laterOnFirst = sameSession(later, first->port());
    EXPECT_EQ(laterOnFirst.call("game_log", Verb::Post, record).code, 200);
    // Two logins of one user leave two sessions at most, and just the later one may still be live.
    EXPECT_EQ(single("SELECT COUNT(*) FROM sessions WHERE state='live'"), 1);
}

TEST_F(TwoProcesses, ALoginOnOneIsHonouredAtOnceWhereTheOtherRemembersTheSession) {
    Client earlier(first->port(), kGame, key);
    ASSERT_EQ(earlier.logIn("ana", "pw").code, 200);
    Client earlierOnSecond = sameSession(earlier, second->port());
    // The second process now remembers the game and the session.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(earlierOnSecond.call("game_log", Verb::Post, record(1)).code, 200);

    Client later(first->port(), kGame, key);
    ASSERT_EQ(later.logIn("ana", "pw").code, 200);
    const std::string superseded =
        failure(403, "You have been logged out because this account logged in on another device.");
    // The very first call after the login must already be refused. There is no waiting or
    // retrying, so a remembered session that expires only after some time would fail here.
    EXPECT_EQ(earlierOnSecond.call("game_log", Verb::Post, record(2)).body, superseded);
    EXPECT_EQ(earlierOnSecond.call("game_data", Verb::Get, {{"Name", "level"}}).body, superseded);
    EXPECT_EQ(earlierOnSecond.call("game_log", Verb::Post, record(3)).body, superseded);
    // Ids 2 and 3 were sent only with the superseded session, so a single row would mean that a
    // refused call was stored all the same.
    EXPECT_EQ(single("SELECT COUNT(*) FROM events WHERE event_id IN (2, 3)"), 0);
    EXPECT_EQ(sameSession(later, second->port()).call("game_log", Verb::Post, record(4)).code, 200);
}

TEST_F(TwoProcesses, SwitchesSetByAnAdministrationCommandAreHonouredByBoth) {
    Client onFirst(first->port(), kGame, key);
    ASSERT_EQ(onFirst.logIn("ana", "pw").code, 200);
    Client onSecond = sameSession(onFirst, second->port());
    // Both processes serve the game several times before the switch changes, so either one that
    // relies on remembered settings would still hold the old value.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(onFirst.call("game_log", Verb::Post, record(1)).code, 200);
        ASSERT_EQ(onSecond.call("game_log", Verb::Post, record(1)).code, 200);
    }
    // The command is told the database and the game but no server address, and neither server is
    // restarted.
    ASSERT_EQ(run({"set-status", "--db", database.location(), "--game", "18", "--logging", "0"}), 0);
    const std::string off = failure(503, "Game logging is disabled for this game.");
    EXPECT_EQ(onSecond.call("game_log", Verb::Post, record(2)).body, off);
    EXPECT_EQ(onFirst.call("game_log", Verb::Post, record(2)).body, off);
    EXPECT_EQ(single("SELECT COUNT(*) FROM events WHERE event_id=2"), 0);

    ASSERT_EQ(run({"set-status", "--db", database.location(), "--game", "18", "--logging", "1"}), 0);
    EXPECT_EQ(onSecond.call("game_log", Verb::Post, record(3)).code, 200);
    EXPECT_EQ(onFirst.call("game_log", Verb::Post, record(3)).code, 200);
    // One row from each client, so logging is back on in both processes.
    EXPECT_EQ(single("SELECT COUNT(*) FROM events WHERE event_id=3"), 2);
}

TEST_F(TwoProcesses, ConcurrentLoginsThroughBothLeaveOneLiveSession) {
    // Logins to one name in flight at once count as failures until their passwords check out, so
    // the login limits may refuse some of them: with the same answer as a wrong password.
    std::vector<std::thread> threads;
    // Eight threads make three logins each, odd ones at the first process and even ones at the
    // second: 24 attempts, 12 for each process. The threads only collect results, the counter
    // atomically and the refusals under the mutex, and the checks run after the joins.
    std::atomic<int> ok{0};
    std::mutex mutex;
    std::vector<Reply> refused;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            Client c(t % 2 ? first->port() : second->port(), kGame, key);
            for (int i = 0; i < 3; ++i) {
                Reply r = c.logIn("ben", "pw");
                if (r.code == 200) {
                    ++ok;
                } else {
                    const std::lock_guard lock(mutex);
                    refused.push_back(std::move(r));
                }
            }
        });
    for (auto& t : threads)
        t.join();
    // How many logins the limits let through depends on timing, so only the lower bound is fixed.
    EXPECT_GE(ok, 1);
    for (const Reply& r : refused)
        EXPECT_EQ(r.body, failure(401, "The user name or password is not correct.")) << r.body;
    EXPECT_EQ(single("SELECT COUNT(*) FROM sessions WHERE state='live'"), 1);
}

TEST_F(TwoProcesses, ConcurrentScoresThroughBothKeepTheBest) {
    Client owner(first->port(), kGame, key);
    ASSERT_EQ(owner.logIn("ana", "pw").code, 200);
    // 8 threads with 12 scores each make 96 calls. Ordinary scores stay below 800: thread 7
    // reaches 779 at i = 7, since 7 * 37 = 259 and 259 % 90 = 79. Thread 5 sends 100000 at i = 6
    // and falls back to 579 right after, so a server that kept the latest score instead of the
    // best would be caught.
    constexpr int kThreads = 8;
    constexpr int kEach = 12;
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Client c = sameSession(owner, t % 2 ? first->port() : second->port());
            for (int i = 0; i < kEach; ++i) {
                // Every thread climbs and falls; the best of all is thread 5's peak.
                const int score = (t == 5 && i == kEach / 2) ? 100000 : t * 100 + (i * 37) % 90;
                if (c.call("game_highscore", Verb::Post, {{"Score", score}}).code == 200) ++ok;
            }
        });
    for (auto& t : threads)
        t.join();
    // A score below the best is still answered with 200; it just doesn't replace the stored one.
    EXPECT_EQ(ok, kThreads * kEach);
    EXPECT_EQ(single("SELECT COUNT(*) FROM scores"), 1);
    // single() reads its column as an integer, hence the cast.
    EXPECT_EQ(single("SELECT CAST(score AS BIGINT) FROM scores"), 100000);
}

TEST_F(TwoProcesses, AResendToBothProcessesIsStoredOnce) {
    Client owner(first->port(), kGame, key);
    ASSERT_EQ(owner.logIn("ana", "pw").code, 200);
    // Encrypted once, outside the threads, so that all 18 sends carry identical bytes and count as
    // repeats of one request, not as new records with equal contents.
    const std::string data =
        owner.encryptParams({{"Timestamp", 2}, {"LevelTime", 2}, {"Level", 1}, {"EventID", 77}}, false);
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            Client c = sameSession(owner, t % 2 ? first->port() : second->port());
            for (int i = 0; i < 3; ++i)
                if (c.send("game_log", Verb::Post, data, false).code == 200) ++ok;
        });
    for (auto& t : threads)
        t.join();
    // 6 threads times 3 sends. A repeat has to be answered with success, though only one of them
    // adds a row.
    EXPECT_EQ(ok, 18);
    EXPECT_EQ(single("SELECT COUNT(*) FROM events WHERE event_id=77"), 1);
}

}  // namespace
