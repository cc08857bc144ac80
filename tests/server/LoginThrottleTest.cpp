// Hostile login cases against a server on loopback: password spraying with and without an own
// account, a classroom behind one address, lockout attempts against a real player, a restart in
// the middle of a throttle, anonymous and enrolment floods.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "TestServer.h"

namespace {

using namespace testing_support;
using nimbrel::server::Api;
using nimbrel::server::Connection;
using nimbrel::server::GameFlags;
using nimbrel::server::Store;

// Puts the server's login limits under load: many guesses, many names, many threads and many new
// accounts. Most tests lower one limit through the settings so that it is reached quickly, then
// compare the refusals with a known one, since a delayed or capped login must look just like a
// wrong password. Where the outcome alone says too little, the tests count rows in login_attempts
// or accounts. Requests over HTTP share the loopback address; a test that needs another address,
// or a second server on the same database, calls an Api object directly.
std::int64_t count(Store& db, const std::string& sql) {
    return db.read([&](Connection& c) {
        auto& q = c.query(sql);
        const auto n = q.step() ? q.integer(0) : -1;
        q.reset();
        return n;
    });
}

// Password checks that ran and failed (a refused attempt is never checked).
std::int64_t checkedFailures(Store& db) {
    // The text must equal the outcome the server writes. If that wording changes, this returns 0,
    // which the lower bound in the spraying test would show.
    return count(db, "SELECT COUNT(*) FROM login_attempts WHERE outcome='refused: wrong name or secret'");
}

TEST(LoginThrottle, SprayingChecksNoMoreThanTheAddressBudget) {
    struct Case {
        const char* name;
        int ownLoginEvery;  // 0: the sprayer has no account of its own
    };
    for (const Case& c :
         {Case{"without an own account", 0}, Case{"with an own login every 10 guesses", 10}}) {
        SCOPED_TRACE(c.name);
        const auto settings = testSettings();
        TestServer server(settings);
        server.addUser("own", "own-password");
        for (int v = 0; v < 30; ++v)
            server.addUser("victim" + std::to_string(v), "secret-" + std::to_string(v));
        Client own(server.port(), TestServer::kGameId, server.key());
        Client sprayer(server.port(), TestServer::kGameId, server.key());
        const std::string refused = sprayer.logIn("nobody", "x").body;
        // With the first attempt this makes 300 guesses. Going round 30 names gives each about
        // ten, so it is the limit per address that has to hold, more than the one per name.
        for (int i = 1; i < 300; ++i) {
            if (c.ownLoginEvery != 0 && i % c.ownLoginEvery == 0) {
                // Happens 29 times in the second case, at 10, 20 and so on up to 290. A success
                // from the same address must not clear the failures counted against it.
                ASSERT_EQ(own.logIn("own", "own-password").code, 200);
            }
            const Reply r = sprayer.logIn("victim" + std::to_string(i % 30), "guess-" + std::to_string(i));
            ASSERT_EQ(r.body, refused);
        }
        const auto checked = checkedFailures(server.db());
        // Shows that guesses were checked at all; without this, a server that refused everything
        // would pass the upper bound.
        EXPECT_GT(checked, 0);
        EXPECT_LE(checked, settings.maxFailedLoginsPerAddress);
    }
}

TEST(LoginThrottle, AClassroomBehindOneAddressAllLogsIn) {
    TestServer server;
    constexpr int kPlayers = 30;
    for (int p = 0; p < kPlayers; ++p)
        server.addUser("pupil" + std::to_string(p), "password-" + std::to_string(p));
    std::atomic<int> admitted{0};
    std::vector<std::thread> pupils;
    for (int p = 0; p < kPlayers; ++p) {
        // p is captured by value because the loop goes on changing it while the threads run. The
        // threads do no asserting: a pupil whose first login is not refused, or whose second is
        // not accepted, is simply missing from the count.
        pupils.emplace_back([&, p] {
            Client client(server.port(), TestServer::kGameId, server.key());
            const std::string name = "pupil" + std::to_string(p);
            // Everyone mistypes once, all at the same moment, then gets it right.
            if (client.logIn(name, "pasword-" + std::to_string(p)).code != 401) return;
            if (client.logIn(name, "password-" + std::to_string(p)).code == 200) ++admitted;
        });
    }
    for (auto& t : pupils)
        t.join();
    EXPECT_EQ(admitted.load(), kPlayers);
}

TEST(LoginThrottle, RightPasswordsSentSideBySideNeverWait) {
    auto settings = testSettings();
    // With these values, counting a login still in progress as a failure would make the others
    // wait ten minutes. All 8 times 3 logins must pass, which gives 24.
    settings.freeFailuresPerName = 1;  // the first failure in a row would start a wait
    settings.firstLoginDelay = std::chrono::minutes(10);
    TestServer server(settings);
    server.addUser("ada", "ada-password");
    std::atomic<int> admitted{0};
    std::vector<std::thread> devices;
    for (int d = 0; d < 8; ++d)
        devices.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                // A new client for each login holds no UniversalID, so none of these logins is
                // recognised as a known device.
                Client device(server.port(), TestServer::kGameId, server.key());
                if (device.logIn("ada", "ada-password").code == 200) ++admitted;
            }
        });
    for (auto& t : devices)
        t.join();
    EXPECT_EQ(admitted.load(), 24);
}

TEST(LoginThrottle, FailingOnPurposeDoesNotLockOutThePlayersDevice) {
    TestServer server;
    server.addUser("ada", "ada-password");
    Client device(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(device.logIn("ada", "ada-password").code, 200);  // her device now holds the UniversalID

    Client attacker(server.port(), TestServer::kGameId, server.key());
    const std::string refused = attacker.logIn("ada", "guess-0").body;
    for (int i = 1; i < 150; ++i)
        ASSERT_EQ(attacker.logIn("ada", "guess-" + std::to_string(i)).body, refused);
    // Of the 150 guesses fewer than 20 were compared with the password; the delay turned the
    // others away unchecked.
    EXPECT_LT(checkedFailures(server.db()), 20);
    // The attacker's guesses cost the player's device nothing; a new device waits like them.
    EXPECT_EQ(device.logIn("ada", "ada-password").code, 200);
    // This client has the right password but no UniversalID, so it falls under the delay that the
    // guesses started and gets their answer.
    Client newDevice(server.port(), TestServer::kGameId, server.key());
    EXPECT_EQ(newDevice.logIn("ada", "ada-password").body, refused);
}

TEST(LoginThrottle, TheRightPasswordIsAcceptedOnceTheDelayHasPassed) {
    auto settings = testSettings();
    settings.freeFailuresPerName = 2;
    settings.firstLoginDelay = std::chrono::milliseconds(500);
    TestServer server(settings);
    server.addUser("ada", "ada-password");
    Client client(server.port(), TestServer::kGameId, server.key());
    // One failure here and two in the loop make three against two free ones, which starts the
    // delay of 500 milliseconds.
    const std::string refused = client.logIn("ada", "wrong").body;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(client.logIn("ada", "wrong").body, refused);
    // The delay looks like a wrong password, and is not made longer by the refused attempts.
    EXPECT_EQ(client.logIn("ada", "ada-password").body, refused);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Reply r;
    // Polls every 100 milliseconds, well inside the delay. If refused attempts prolonged the
    // delay, the polling would keep it alive until the deadline and the final check would fail.
    // Until the login passes, each answer must still be the usual refusal.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        r = client.logIn("ada", "ada-password");
        if (r.code != 200) {
            ASSERT_EQ(r.body, refused);
        }
    } while (r.code != 200 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(r.code, 200);
}

TEST(LoginThrottle, CountsSurviveARestartAndAreSharedByProcesses) {
    auto settings = testSettings();
    // The cap of 4 is reached by two failures on the first server and one in each of the two
    // rounds below. The 100 free failures keep the delay out of it.
    settings.maxFailedLoginsPerName = 4;
    settings.freeFailuresPerName = 100;
    TestServer server(settings);
    server.addUser("ada", "ada-password");
    Client client(server.port(), TestServer::kGameId, server.key());
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(client.logIn("ada", "wrong").code, 401);

    // A second server on the same database counts on from there, as does one started later.
    for (const char* which : {"another process", "after a restart"}) {
        SCOPED_TRACE(which);
        auto db = Store::open(server.location(), Store::Mode::MustExist);
        // Has its own Store on the same database file and no memory of earlier failures, so it can
        // know them only from what was stored. db is declared first because the Api uses it and
        // must be destroyed before it.
        Api other(*db, settings);
        ASSERT_EQ(
            client.callOn(other, "login", Verb::Post, {{"Username", "ada"}, {"Password", "wrong"}}, true)
                .code,
            401);
    }
    // Four failures: the cap is reached, whichever server is asked.
    EXPECT_EQ(client.logIn("ada", "ada-password").code, 401);
    auto db = Store::open(server.location(), Store::Mode::MustExist);
    Api restarted(*db, settings);
    EXPECT_EQ(
        client
            .callOn(restarted, "login", Verb::Post, {{"Username", "ada"}, {"Password", "ada-password"}}, true)
            .code,
        401);
}

TEST(LoginThrottle, NewAccountsAreLimitedPerAddress) {
    struct Case {
        const char* name;
        bool anonymous;
    };
    for (const Case& c : {Case{"anonymous logins", true}, Case{"open enrolment", false}}) {
        SCOPED_TRACE(c.name);
        auto settings = testSettings();
        settings.maxNewAccountsPerAddress = 20;
        GameFlags flags;
        flags.openEnrollment = true;
        TestServer server(settings, flags);
        const auto attempt = [&](Client& client, int i) {
            return c.anonymous ? client.logInAnonymous(static_cast<std::uint32_t>(1000 + i))
                               : client.logIn("player" + std::to_string(i), "long enough password");
        };
        // Of 100 attempts 20 succeed, and the accounts table holds exactly those 20, as this test
        // adds no users itself. The first refusal is kept, and later ones must match it byte for
        // byte.
        int made = 0;
        std::optional<std::string> refused;
        for (int i = 0; i < 100; ++i) {
            Client flood(server.port(), TestServer::kGameId, server.key());
            const Reply r = attempt(flood, i);
            if (r.code == 200) {
                ++made;
            } else {
                if (!refused) refused = r.body;
                EXPECT_EQ(r.body, *refused);
            }
        }
        EXPECT_EQ(made, settings.maxNewAccountsPerAddress);
        EXPECT_EQ(count(server.db(), "SELECT COUNT(*) FROM accounts"), settings.maxNewAccountsPerAddress);
        // Other addresses are not held back by this one.
        Client elsewhere(server.port(), TestServer::kGameId, server.key());
        // Calling the Api directly lets the request carry this address; over HTTP it would come
        // from loopback like the others.
        elsewhere.address = "192.0.2.7";
        const nlohmann::json params =
            c.anonymous ? nlohmann::json{{"AnonymousUserID", 5}}
                        : nlohmann::json{{"Username", "elsewhere"}, {"Password", "long enough password"}};
        EXPECT_EQ(elsewhere.callOn(server.api(), "login", Verb::Post, params, true).code, 200);
    }
}

TEST(LoginThrottle, AnAnonymousIdAloneDoesNotPushOutALiveSession) {
    GameFlags flags;
    // Needed because the test uses game_log to find out whether the owner's session is still live.
    flags.anonLoggingEnabled = true;
    TestServer server(testSettings(), flags);
    const nlohmann::json record = {{"Timestamp", 1.5}, {"LevelTime", 0.2}, {"Level", 1}, {"EventID", 3}};
    Client owner(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(owner.logInAnonymous(31337).code, 200);

    struct Case {
        const char* name;
        std::optional<std::string> universalId;
        int expected;
    };
    // The order matters: the first two logins must leave the owner's session alone, while the
    // third replaces it.
    const Case cases[] = {
        {"no UniversalID", std::nullopt, 401},
        {"a wrong UniversalID", std::string(32, '0'), 401},
        {"the account's UniversalID", owner.universalId, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client other(server.port(), TestServer::kGameId, server.key());
        other.universalId = c.universalId;
        EXPECT_EQ(other.logInAnonymous(31337).code, c.expected);
        // A refused login leaves the owner at 200; the accepted one supersedes the session, so the
        // owner then gets 403.
        EXPECT_EQ(owner.call("game_log", Verb::Post, record).code, c.expected == 200 ? 403 : 200);
    }
    // With no live session left (logged out), the id alone logs in again.
    Client holder(server.port(), TestServer::kGameId, server.key());
    holder.universalId = owner.universalId;
    ASSERT_EQ(holder.logInAnonymous(31337).code, 200);
    ASSERT_EQ(holder.call("login", Verb::Delete).code, 200);
    Client fresh(server.port(), TestServer::kGameId, server.key());
    EXPECT_EQ(fresh.logInAnonymous(31337).code, 200);
}

TEST(LoginThrottle, TryingAnonymousIdsCountsAgainstTheAddress) {
    auto settings = testSettings();
    settings.maxFailedLoginsPerAddress = 5;
    TestServer server(settings);
    // Ten anonymous players, made elsewhere, all logged out now.
    std::vector<std::string> universalIds;
    for (int id = 1; id <= 10; ++id) {
        Client player(server.port(), TestServer::kGameId, server.key());
        // Making the players from a different address keeps their logins off the budget of the
        // address that guesses later.
        player.address = "192.0.2.1";
        const nlohmann::json params = {{"AnonymousUserID", id}};
        ASSERT_EQ(player.callOn(server.api(), "login", Verb::Post, params, true).code, 200);
        ASSERT_EQ(player.call("login", Verb::Delete).code, 200);
        universalIds.push_back(*player.universalId);
    }
    int admitted = 0;
    for (int id = 1; id <= 10; ++id) {
        Client guesser(server.port(), TestServer::kGameId, server.key());
        if (guesser.logInAnonymous(static_cast<std::uint32_t>(id)).code == 200) ++admitted;
    }
    // A login by id alone counts against the address even when it succeeds, so ids 1 to 5 are
    // admitted and 6 to 10 refused.
    EXPECT_EQ(admitted, settings.maxFailedLoginsPerAddress);
    // A device that holds its id's UniversalID is not held back by the guesser's budget.
    Client owner(server.port(), TestServer::kGameId, server.key());
    // The last entry belongs to id 10, the one used below, which the guesser was refused.
    owner.universalId = universalIds.back();
    EXPECT_EQ(owner.logInAnonymous(10).code, 200);
}

TEST(LoginThrottle, OpenEnrolmentWantsEightCharacters) {
    GameFlags flags;
    flags.openEnrollment = true;
    TestServer server(testSettings(), flags);
    server.addUser("old-timer", "pw");  // accounts made before keep their passwords
    struct Case {
        const char* name;
        const char* password;
        int expected;
    };
    // Seven characters are refused and eight accepted. The umlauts take two bytes each in UTF-8,
    // 16 in all. Each case has its own name, so each one is a first login.
    const Case cases[] = {
        {"one", "x", 401},
        {"seven", "1234567", 401},
        {"eight", "12345678", 200},
        {"eight-umlauts", "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", 200},
    };
    for (const auto& c : cases) {
        Client client(server.port(), TestServer::kGameId, server.key());
        EXPECT_EQ(client.logIn(c.name, c.password).code, c.expected) << c.name;
    }
    Client old(server.port(), TestServer::kGameId, server.key());
    EXPECT_EQ(old.logIn("old-timer", "pw").code, 200);
}

}  // namespace
