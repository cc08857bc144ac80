// Status, logins, sessions and the switches of a game, over HTTP.

#include <gtest/gtest.h>

#include <ctime>
#include <mutex>
#include <thread>

#include "TestServer.h"

namespace {

using namespace testing_support;
using nimbrel::server::GameFlags;

// Drives a running server through test clients and checks the code and fields of its answers to
// status, login, session and score calls. A successful login leaves an API key and a UniversalID
// in the client, and later calls and logins from that client rely on them, so reusing a client or
// making a new one is part of what a test says. Settings are fixed when the server is built, while
// game flags can be replaced as it runs. Refusals arrive as a code inside the reply: 401, 403 or
// 503.
TEST(GameStatus, ReportsTheGameSwitches) {
    GameFlags flags;
    flags.anonLoggingEnabled = true;
    flags.showOfflineWarning = true;
    TestServer server(testSettings(), flags);
    Client client(server.port(), TestServer::kGameId, server.key());
    const Reply r = client.call("game_status", Verb::Get);
    EXPECT_EQ(r.httpStatus, 200);
    ASSERT_EQ(r.code, 200);
    EXPECT_EQ(r.text("IsLumoraEnabled"), "1");
    EXPECT_EQ(r.text("IsGameLoggingEnabled"), "1");
    EXPECT_EQ(r.text("IsAnonymousLoggingEnabled"), "1");
    EXPECT_EQ(r.text("ShowOfflineWarning"), "1");

    // The new flags take effect on the running server: the same client sees them in its next call.
    // The first half also relies on defaults, as it expects logging to be on without setting it.
    GameFlags off;
    off.lumoraEnabled = false;
    off.loggingEnabled = false;
    server.setFlags(off);
    const Reply later = client.call("game_status", Verb::Get);
    EXPECT_EQ(later.text("IsLumoraEnabled"), "0");
    EXPECT_EQ(later.text("IsGameLoggingEnabled"), "0");
}

TEST(Login, PasswordLoginReturnsTheLoginRecord) {
    TestServer server;
    server.addUser("Ada", "correct horse");
    Client client(server.port(), TestServer::kGameId, server.key());
    // Taken before the login so that the reported server time can be bounded from both sides, with
    // one second of slack at the upper end.
    const auto before = std::time(nullptr);
    const Reply r = client.logIn("ada", "correct horse");  // names match without regard to case
    ASSERT_EQ(r.code, 200) << r.body;
    EXPECT_EQ(r.text("IsLumoraEnabled"), "1");
    EXPECT_EQ(r.text("InClass"), "0");
    EXPECT_EQ(r.text("ApiKey").size(), 64u);
    EXPECT_EQ(r.text("UniversalID").size(), 32u);
    EXPECT_EQ(r.text("Continued"), "0");
    const long serverTime = r.root().child("ServerTime").text().as_llong();
    EXPECT_GE(serverTime, before);
    EXPECT_LE(serverTime, std::time(nullptr) + 1);
}

TEST(Login, WrongPasswordAndUnknownNameGetTheSameAnswer) {
    TestServer server;
    server.addUser("ada", "correct horse");
    Client client(server.port(), TestServer::kGameId, server.key());
    const Reply wrong = client.logIn("ada", "wrong");
    const Reply unknown = client.logIn("nobody", "wrong");
    // The HTTP exchange itself succeeds; the refusal is the code inside the reply. Comparing whole
    // bodies also covers the error text, so an answer does not reveal whether a name exists.
    EXPECT_EQ(wrong.httpStatus, 200);
    EXPECT_EQ(wrong.code, 401);
    ASSERT_TRUE(wrong.error.has_value());
    EXPECT_FALSE(wrong.error->empty());
    EXPECT_EQ(wrong.body, unknown.body);
    EXPECT_FALSE(client.apiKey.has_value());
}

TEST(Login, UserCodesAreSeparateFromPasswords) {
    TestServer server;
    server.addUser("ada", "pass-word", std::string("CODE42"));
    Client client(server.port(), TestServer::kGameId, server.key());
    // The last argument says that the secret is a user code. The code passes only with it set; the
    // password with it set, and the code without it, are both refused.
    EXPECT_EQ(client.logIn("ada", "CODE42", true).code, 200);
    EXPECT_EQ(client.logIn("ada", "pass-word", true).code, 401);
    EXPECT_EQ(client.logIn("ada", "CODE42", false).code, 401);
}

TEST(Login, OpenEnrollmentCreatesTheAccountOnFirstLogin) {
    TestServer closed;
    Client a(closed.port(), TestServer::kGameId, closed.key());
    // Enrolment is off by default, so an unknown name is refused like a wrong password.
    EXPECT_EQ(a.logIn("newcomer", "secret").code, 401);

    GameFlags open;
    open.openEnrollment = true;
    TestServer server(testSettings(), open);
    Client b(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(b.logIn("newcomer", "secret words").code, 200);
    Client c(server.port(), TestServer::kGameId, server.key());
    EXPECT_EQ(c.logIn("newcomer", "other").code, 401);  // the name is now taken
    EXPECT_EQ(c.logIn("newcomer", "secret words").code, 200);
}

TEST(Login, AnonymousPlayersKeepTheirUniversalId) {
    TestServer server;
    Client first(server.port(), TestServer::kGameId, server.key());
    // 4000000000 is above 2147483647, the largest signed 32-bit number, so this also shows that
    // ids use the full unsigned range.
    ASSERT_EQ(first.logInAnonymous(4000000000u).code, 200);
    // The same id from a device that holds the account's UniversalID continues the account.
    Client again(server.port(), TestServer::kGameId, server.key());
    again.universalId = first.universalId;
    ASSERT_EQ(again.logInAnonymous(4000000000u).code, 200);
    EXPECT_EQ(first.universalId, again.universalId);
    Client other(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(other.logInAnonymous(7).code, 200);
    EXPECT_NE(other.universalId, first.universalId);
    EXPECT_EQ(other.universalId->size(), 32u);  // 128 random bits
    // Registered-only calls are refused for anonymous players.
    EXPECT_EQ(other.call("game_highscore", Verb::Post, {{"Score", 5}}).code, 401);
}

TEST(Session, ASecondLoginSupersedesTheFirst) {
    TestServer server;
    server.addUser("ada", "pw");
    Client phone(server.port(), TestServer::kGameId, server.key());
    Client tablet(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(phone.logIn("ada", "pw").code, 200);
    EXPECT_EQ(phone.call("game_highscore", Verb::Post, {{"Score", 10}}).code, 200);
    ASSERT_EQ(tablet.logIn("ada", "pw").code, 200);
    EXPECT_NE(phone.apiKey, tablet.apiKey);

    // The old key gets 403 because a newer login took the session over. That differs from the 401
    // given in the tests below after a logout or an idle timeout, when no session is live.
    const Reply stale = phone.call("game_highscore", Verb::Post, {{"Score", 11}});
    EXPECT_EQ(stale.httpStatus, 200);
    EXPECT_EQ(stale.code, 403);
    EXPECT_TRUE(stale.error.has_value());
    EXPECT_EQ(tablet.call("game_highscore", Verb::Post, {{"Score", 12}}).code, 200);
}

TEST(Session, ContinuedOnlyForTheLiveSessionsUniversalId) {
    TestServer server;
    server.addUser("ada", "pw");
    Client client(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(client.logIn("ada", "pw").text("Continued"), "0");  // no session yet
    // The silent re-login: same account, live session, the UniversalID it was given.
    const Reply again = client.logIn("ada", "pw");
    ASSERT_EQ(again.code, 200);
    EXPECT_EQ(again.text("Continued"), "1");

    Client stranger(server.port(), TestServer::kGameId, server.key());
    // An id of the right length that is not the account's. The login still succeeds, as the logout
    // below shows, but it starts a new session instead of continuing one.
    stranger.universalId = "00000000000000000000000000000000";
    EXPECT_EQ(stranger.logIn("ada", "pw").text("Continued"), "0");

    // After a logout nothing is live, so nothing continues.
    ASSERT_EQ(stranger.call("login", Verb::Delete).code, 200);
    EXPECT_EQ(stranger.call("game_highscore", Verb::Get, {{"Limit", 1}, {"ContextLimit", 1}}).code, 401);
    // This client still holds the right UniversalID, yet without a live session that is not
    // enough.
    EXPECT_EQ(client.logIn("ada", "pw").text("Continued"), "0");
}

TEST(Session, AnIdleSessionEnds) {
    auto settings = testSettings();
    settings.sessionIdleTimeout = std::chrono::seconds(1);
    TestServer server(settings);
    server.addUser("ada", "pw");
    Client client(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(client.logIn("ada", "pw").code, 200);
    // Longer than two whole seconds against a timeout of one, so the session has expired even if
    // its times are kept in whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(client.call("game_highscore", Verb::Post, {{"Score", 1}}).code, 401);
    EXPECT_EQ(client.logIn("ada", "pw").text("Continued"), "0");
}

TEST(Switches, CallsAreRefusedAsTheGameSays) {
    TestServer server;
    server.addUser("ada", "pw");
    Client player(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(player.logIn("ada", "pw").code, 200);
    // Has no position and no Data, and is still accepted, so those fields are optional.
    const nlohmann::json record = {{"Timestamp", 1.5}, {"LevelTime", 0.2}, {"Level", 1}, {"EventID", 3}};
    EXPECT_EQ(player.call("game_log", Verb::Post, record).code, 200);

    GameFlags noLogging;
    noLogging.loggingEnabled = false;
    server.setFlags(noLogging);
    // The session is still live; it is the switch that refuses the call, with 503 instead of 401
    // or 403.
    EXPECT_EQ(player.call("game_log", Verb::Post, record).code, 503);

    GameFlags logging;
    logging.loggingEnabled = true;
    server.setFlags(logging);
    Client anon(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(anon.logInAnonymous(99).code, 200);
    EXPECT_EQ(anon.call("game_log", Verb::Post, record).code, 503);  // anonymous logging is off by default
    // Relies on general logging being on by default; the anonymous switch is the one thing changed
    // here.
    GameFlags anonLogging;
    anonLogging.anonLoggingEnabled = true;
    server.setFlags(anonLogging);
    EXPECT_EQ(anon.call("game_log", Verb::Post, record).code, 200);

    GameFlags disabled;
    disabled.lumoraEnabled = false;
    server.setFlags(disabled);
    EXPECT_EQ(player.call("game_log", Verb::Post, record).code, 503);
    Client late(server.port(), TestServer::kGameId, server.key());
    EXPECT_EQ(late.logIn("ada", "pw").code, 503);
    // The status call has to keep working while the game is disabled, since it is how a client
    // learns of that state.
    const Reply status = late.call("game_status", Verb::Get);
    EXPECT_EQ(status.code, 200);
    EXPECT_EQ(status.text("IsLumoraEnabled"), "0");
}

TEST(Throttle, RepeatedFailuresAreSlowedPerName) {
    auto settings = testSettings();
    settings.freeFailuresPerName = 3;
    settings.firstLoginDelay = std::chrono::minutes(1);
    TestServer server(settings);
    server.addUser("ada", "pw");
    server.addUser("bob", "pw");
    Client client(server.port(), TestServer::kGameId, server.key());
    // The first failure. The loop adds three more, which makes four against three free ones. The
    // delay of one minute is far longer than the rest of the test, so it cannot run out before the
    // checks below.
    const std::string refused = client.logIn("ada", "wrong").body;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client.logIn("ada", "wrong").body, refused);  // the fourth failure starts the wait
    // Now even the right password waits, for this name only, and is told nothing else.
    EXPECT_EQ(client.logIn("ada", "pw").body, refused);
    EXPECT_EQ(client.logIn("bob", "pw").code, 200);
}

TEST(Throttle, FailuresAreCappedPerAddress) {
    auto settings = testSettings();
    settings.maxFailedLoginsPerAddress = 2;
    TestServer server(settings);
    server.addUser("ada", "pw");
    Client client(server.port(), TestServer::kGameId, server.key());
    // Guessing across many names from one address is stopped as well.
    const std::string refused = client.logIn("a1", "guess").body;
    for (const char* name : {"a2", "a3"})
        EXPECT_EQ(client.logIn(name, "guess").body, refused) << name;
    EXPECT_EQ(client.logIn("ada", "pw").body, refused);
}

TEST(Throttle, CapsFailedAttemptsPerNamePerHour) {
    auto settings = testSettings();
    settings.maxFailedLoginsPerName = 3;
    // High enough that the per-name delay does not set in, so the refusal at the end comes from
    // the cap of 3 alone.
    settings.freeFailuresPerName = 100;
    TestServer server(settings);
    server.addUser("ada", "pw");
    Client client(server.port(), TestServer::kGameId, server.key());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(client.logIn("ada", "pw").code, 200);  // successes are not capped
    // A new client, because the first one holds ada's UniversalID from its logins, and a device
    // that presents it is not held back by other people's failures.
    Client guesser(server.port(), TestServer::kGameId, server.key());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(guesser.logIn("ada", "guess").code, 401);
    EXPECT_EQ(guesser.logIn("ada", "pw").code, 401);
}

TEST(LoginLog, EveryAttemptIsRecordedWithoutItsSecret) {
    // The server's log callback writes to these. Both are declared before the server and so are
    // destroyed after it, which lets it log until it is gone.
    std::vector<std::string> lines;
    std::mutex mutex;
    auto settings = testSettings();
    settings.log = [&](std::string_view line) {
        const std::lock_guard lock(mutex);
        lines.emplace_back(line);
    };
    TestServer server(settings);
    server.addUser("ada", "hunter2-secret", std::string("CODE-777"));
    Client client(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(client.logIn("ada", "hunter2-secret").code, 200);
    EXPECT_EQ(client.logIn("ada", "bad-secret-x").code, 401);
    EXPECT_EQ(client.logIn("ada", "CODE-777", true).code, 200);
    ASSERT_EQ(client.call("game_highscore", Verb::Post, {{"Score", 3}}).code, 200);

    // Two accepted logins and one refused login make 3; the score call is not an attempt.
    const auto attempts = server.db().read([](nimbrel::server::Connection& c) {
        auto& q = c.query("SELECT COUNT(*) FROM login_attempts");
        q.step();
        return q.integer(0);
    });
    EXPECT_EQ(attempts, 3);
    int loginLines = 0;
    const std::lock_guard lock(mutex);
    for (const auto& line : lines) {
        // True when the line begins with the word, as rfind from position 0 can match nowhere
        // else.
        if (line.rfind("login ", 0) == 0) ++loginLines;
        // Searching for the leading part of a password also finds a shortened one. The client's
        // API key is the one from its last login, which the score call used.
        for (const std::string& secret : {std::string("hunter2"), std::string("bad-secret"),
                                          std::string("CODE-777"), server.key(), *client.apiKey})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    EXPECT_EQ(loginLines, 3);
}

}  // namespace
