// The real nimbrel-server program, killed with SIGKILL in the middle of a burst of log posts:
// every record it acknowledged is in the database after a restart. Also checks the command line.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include "RawConnection.h"
#include "ServerProgram.h"
#include "TestServer.h"

namespace {

using namespace testing_support;

// Game 18 with players p0, p1, ... (password "pw"), made with the program's own commands; returns
// the game key.
std::string makeStudy(const std::string& db, int players) {
    // A fresh key for each database. It is returned because a client needs it, along with the game
    // ID and a player's password, to talk to the server.
    const std::string key = randomKey();
    EXPECT_EQ(run({"init", "--db", db}), 0);
    // The key is passed as text ending in a newline, apart from the arguments, and the password
    // below goes the same way.
    EXPECT_EQ(run({"add-game", "--db", db, "--id", "18"}, key + "\n"), 0);
    // Names run from p0 to p(players - 1), and the senders rebuild them from their thread number,
    // so both sides must count from 0. The checks are EXPECT, as ASSERT cannot be used in a
    // function that returns a value.
    for (int i = 0; i < players; ++i)
        EXPECT_EQ(run({"add-user", "--db", db, "--game", "18", "--name", "p" + std::to_string(i),
                       "--hash-cost", "minimal"},
                      "pw\n"),
                  0);
    return key;
}

// The EventID of every record stored.
std::set<std::int64_t> storedEventIds(const std::string& db) {
    // Opens the file directly, not through the server, so the tests call this after their server
    // has stopped. MustExist makes a wrong path an error and not a new, empty database.
    auto store = nimbrel::server::Store::open(db, nimbrel::server::Store::Mode::MustExist);
    return store->read([](nimbrel::server::Connection& c) {
        // A std::set keeps the IDs in ascending order, which the std::set_difference call in a
        // later test depends on. It also merges equal IDs, so its size counts distinct IDs and not
        // rows.
        std::set<std::int64_t> ids;
        auto& q = c.query("SELECT event_id FROM events");
        while (q.step())
            ids.insert(q.integer(0));
        return ids;
    });
}

// Eight clients post records at once and note each ID that was answered with 200. The server is
// then killed and restarted, and each noted ID must be in the database. The check goes one way
// only: a record may be stored without being noted, because the kill can fall between the commit
// and the reply.
TEST(ServerProgram, EveryAcknowledgedRecordSurvivesSigkill) {
    TestDatabase database;
    const std::string db = database.location();
    const std::string key = makeStudy(db, 8);

    auto [child, port] = serve(db);
    std::mutex mutex;
    std::set<std::int64_t> acknowledged;
    std::atomic<int> acks{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop changes it while the threads run. port is a structured
        // binding, which C++17 does not let a lambda capture directly, so the initialiser makes a
        // plain copy. The remaining captures are references, so the threads must be joined before
        // this function's locals go away.
        senders.emplace_back([&, t, port = port] {
            // Counts this sender as finished on whichever return it leaves by. Without it, senders
            // that gave up early would keep the wait loop below going until its deadline.
            struct Done {
                std::atomic<int>& n;
                ~Done() { ++n; }
            } done{finished};
            Client client(port, 18, key);
            try {
                if (client.logIn("p" + std::to_string(t), "pw").code != 200) return;
            } catch (const std::exception&) {
                return;  // killed before this sender got in
            }
            for (int i = 0; i < 100000; ++i) {
                // Each sender has its own range of a million IDs and uses at most 100000 of it, so
                // no two senders share an ID. Sender 3 posts 3000000, 3000001 and so on, and the
                // largest possible ID is 7099999.
                const std::int64_t eventId = t * 1000000 + i;
                try {
                    const Reply r =
                        client.call("game_log", Verb::Post,
                                    {{"Timestamp", 1}, {"LevelTime", 1}, {"Level", 1}, {"EventID", eventId}});
                    if (r.code != 200) return;
                } catch (const std::exception&) {
                    return;  // the server is gone
                }
                // Reached only after a 200 reply has been read, so the set never holds an ID the
                // server did not confirm. The lock guards the set, which eight threads write to,
                // while the counter is atomic because the main thread reads it without the lock.
                const std::lock_guard lock(mutex);
                acknowledged.insert(eventId);
                ++acks;
            }
        });
    }
    // Kill mid-burst: once enough records are acknowledged (bounded in time if the senders stall).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ends on whichever comes first: 1000 acknowledgements, all eight senders finished, or 60
    // seconds gone. In the last two cases the size check further down reports the shortfall.
    while (acks < 1000 && finished < 8 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // SIGKILL cannot be caught, so the server gets no chance to write anything out on its way
    // down. The kill must come before the joins, since a sender normally stops only when its
    // connection fails, and joining first would wait for up to 100000 posts from each.
    stop(child, SIGKILL);
    for (auto& s : senders)
        s.join();
    // The threads are joined, so the set can be read without the lock. Too few IDs would leave the
    // final loop with little or nothing to check, and it would pass without proving anything.
    ASSERT_GE(acknowledged.size(), 1000u);

    // The restarted server opens the same file and answers again.
    auto [again, port2] = serve(db);
    {
        // The block ends the client's life before the server is told to stop.
        Client check(port2, 18, key);
        EXPECT_EQ(check.logIn("p0", "pw").code, 200);
    }
    stop(again, SIGTERM);

    // Read after the second stop, so this sees what is left once the server has reopened the file
    // and shut down normally.
    const auto stored = storedEventIds(db);
    for (const auto id : acknowledged)
        ASSERT_TRUE(stored.count(id)) << "acknowledged record " << id << " was lost";
}

// Holds two connections open that would never finish by themselves, then requires a normal exit
// within 15 seconds of SIGTERM, both connections closed and the one acknowledged record kept.
TEST(ServerProgram, SigtermCutsSlowClientsOffAndStopsAtOnce) {
    TestDatabase database;
    const std::string db = database.location();
    const std::string key = makeStudy(db, 1);
    auto [child, port] = serve(db);
    Client client(port, 18, key);
    ASSERT_EQ(client.logIn("p0", "pw").code, 200);
    ASSERT_EQ(
        client
            .call("game_log", Verb::Post, {{"Timestamp", 1}, {"LevelTime", 1}, {"Level", 1}, {"EventID", 7}})
            .code,
        200);
    RawConnection slow(port);
    // The header block has no closing blank line, so the server goes on waiting for the rest of
    // this request. The idle connection below sends nothing at all.
    slow.send("POST /lumora/TRUNK/api/game_log HTTP/1.1\r\nHost: x\r\nX-Slow: a");
    RawConnection idle(port);

    // Signals the child directly and not through stop, because the loop below does its own waiting
    // in order to bound the time.
    ASSERT_EQ(kill(child.pid, SIGTERM), 0);
    int status = 0;
    bool exited = false;
    // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended. 300
    // rounds of 50 ms give the 15 seconds named in the failure message.
    for (int i = 0; i < 300 && !exited; ++i) {
        exited = waitpid(child.pid, &status, WNOHANG) == child.pid;
        if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Clean up before the assertion, which leaves the function when it fails and would otherwise
    // leave the server running.
    if (!exited) stop(child, SIGKILL);
    // The loop's waitpid has already collected the child, so only its output descriptor is left to
    // release.
    if (exited) close(child.out);
    ASSERT_TRUE(exited) << "still running 15 s after SIGTERM";
    // WIFEXITED is false for a process ended by a signal, so a server that merely died of SIGTERM
    // fails here. It has to catch the signal and return 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(slow.closedWithin(std::chrono::seconds(1)));
    EXPECT_TRUE(idle.closedWithin(std::chrono::seconds(1)));

    // Compares the whole set: record 7 was kept, and the unfinished request added nothing.
    EXPECT_EQ(storedEventIds(db), std::set<std::int64_t>{7});
}

// Covers the direction the SIGKILL test leaves open. After SIGTERM, a stored record must also have
// been acknowledged, so requests in progress have to be answered before the connections close.
TEST(ServerProgram, SigtermAnswersEveryRequestItStored) {
    TestDatabase database;
    const std::string db = database.location();
    const std::string key = makeStudy(db, 4);
    auto [child, port] = serve(db);
    std::mutex mutex;
    std::set<std::int64_t> acknowledged;
    std::atomic<int> acks{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&, t, port = port] {
            Client client(port, 18, key);
            if (client.logIn("p" + std::to_string(t), "pw").code != 200) return;
            // No upper limit: a sender goes on until the server refuses a post or goes away, so
            // requests are still arriving when the signal does.
            for (std::int64_t i = 0;; ++i) {
                const std::int64_t eventId = t * 1000000 + i;
                try {
                    if (client
                            .call("game_log", Verb::Post,
                                  {{"Timestamp", 1}, {"LevelTime", 1}, {"Level", 1}, {"EventID", eventId}})
                            .code != 200)
                        return;
                } catch (const std::exception&) {
                    return;  // the server has gone
                }
                const std::lock_guard lock(mutex);
                acknowledged.insert(eventId);
                ++acks;
            }
        });
    while (acks < 400)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stop first and join second, as the senders only end once the server does.
    stop(child, SIGTERM);
    for (auto& s : senders)
        s.join();
    const auto stored = storedEventIds(db);
    std::vector<std::int64_t> unanswered;
    // Collects what is stored but was not acknowledged. Both inputs must be sorted, which std::set
    // guarantees. With {1, 2, 3} stored and {1, 3} acknowledged, the result is {2}.
    std::set_difference(stored.begin(), stored.end(), acknowledged.begin(), acknowledged.end(),
                        std::back_inserter(unanswered));
    EXPECT_TRUE(unanswered.empty()) << unanswered.size()
                                    << " records stored but never acknowledged, the first "
                                    << (unanswered.empty() ? -1 : unanswered.front());
    // If nothing stored is unacknowledged, equal sizes also rule out the opposite case, an
    // acknowledged record that is missing.
    EXPECT_EQ(stored.size(), acknowledged.size());
}

// Runs one command after another on the same database, and the order matters: many of the expected
// failures depend on what earlier commands did or did not create.
TEST(ServerProgram, CommandLineMistakesGetClearErrors) {
    TempDir dir;
    const std::string db = (dir.path() / "study.sqlite").string();
    EXPECT_NE(run({"serve", "--db", db}), 0);  // no database yet
    EXPECT_NE(run({"frobnicate"}), 0);         // no such command
    ASSERT_EQ(run({"init", "--db", db}), 0);
    EXPECT_NE(run({"init", "--db", db}), 0);  // already there
    // The refused key must not leave a game behind, because the next command relies on game 18
    // being absent.
    EXPECT_NE(run({"add-game", "--db", db, "--id", "18"}, "short key\n"), 0);
    EXPECT_NE(run({"add-user", "--db", db, "--game", "18", "--name", "x"}, "pw\n"), 0);  // no game 18
    EXPECT_NE(run({"serve", "--db", db, "--listen", "127.0.0.1:notaport"}), 0);
    EXPECT_NE(run({"export", "--db", db, "--format", "xls", "--out", dir.path().string()}), 0);

    const std::string junk = (dir.path() / "junk.sqlite").string();
    FILE* f = std::fopen(junk.c_str(), "w");
    std::fputs("this is not a database, just some text long enough to have a header", f);
    std::fclose(f);
    EXPECT_NE(run({"set-status", "--db", junk, "--game", "18", "--enabled", "0"}), 0);
    // An export with no games and no records still succeeds, and it still writes events.csv.
    EXPECT_EQ(run({"export", "--db", db, "--format", "csv", "--out", (dir.path() / "out").string()}), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "events.csv"));
    // The export folder carries the codebook, for people and in the data's own format.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "codebook.md"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "codebook.csv"));
    EXPECT_NE(run({"codebook", "--format", "xml"}), 0);
    // Participant management: unknown games and players, and a withdrawal without its --yes.
    EXPECT_NE(run({"list-players", "--db", db, "--game", "18"}), 0);
    ASSERT_EQ(run({"add-game", "--db", db, "--id", "18"}, "0123456789abcdef0123456789abcdef\n"), 0);
    ASSERT_EQ(
        run({"add-user", "--db", db, "--game", "18", "--name", "ada", "--hash-cost", "minimal"}, "pw\n"), 0);
    // Must be refused without changing anything: ada is still there to be disabled and listed
    // below.
    EXPECT_NE(run({"withdraw-player", "--db", db, "--game", "18", "--name", "ada"}), 0);
    EXPECT_NE(run({"disable-player", "--db", db, "--game", "18", "--name", "nobody"}), 0);
    EXPECT_NE(run({"disable-player", "--db", db, "--game", "18"}), 0);
    EXPECT_EQ(run({"disable-player", "--db", db, "--game", "18", "--name", "ada"}), 0);
    // run yields only the exit status, so runProgram is used wherever the printed text matters
    // too.
    const auto listed = runProgram({NIMBREL_SERVER_BINARY, "list-players", "--db", db, "--game", "18"});
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("ada"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("disabled"), std::string::npos) << listed.output;
    EXPECT_EQ(run({"withdraw-player", "--db", db, "--game", "18", "--name", "ada", "--yes"}), 0);
    const auto audit = runProgram({NIMBREL_SERVER_BINARY, "audit", "--db", db});
    // The audit entry identifies the player by account number, not by name. Ada's is the only
    // add-user that succeeded on this database, which makes her account 1.
    EXPECT_NE(audit.output.find("withdraw-player: account 1"), std::string::npos) << audit.output;
    const auto status = runProgram({NIMBREL_SERVER_BINARY, "status", "--db", db});
    EXPECT_EQ(status.status, 0) << status.output;
    EXPECT_NE(status.output.find("records/min"), std::string::npos) << status.output;
    const auto printed = runProgram({NIMBREL_SERVER_BINARY, "codebook", "--format", "csv"});
    EXPECT_EQ(printed.status, 0) << printed.output;
    // A whole row start is compared, quotes included, so this fixes both the column order and the
    // quoting of each field.
    EXPECT_NE(printed.output.find("\"event\",\"13\",\"flap\",\"EVENT_FLAP\""), std::string::npos)
        << printed.output;
}

}  // namespace
