// game_log takes its game and session from memory, so a record costs no read; and whatever changed
// since they were remembered (here or through another connection to the database, as another
// server process or an administration command would), every answer is byte for byte the one a
// server that remembers nothing gives.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "TestServer.h"
#include "proto/Envelope.h"
#include "proto/FormEncoding.h"

namespace {

using namespace testing_support;
using nimbrel::server::Api;
using nimbrel::server::GameFlags;
using nimbrel::server::Store;

nlohmann::json record(int eventId) {
    return {{"Timestamp", 1}, {"LevelTime", 1}, {"Level", 1}, {"EventID", eventId}};
}

std::string failure(int code, const char* text) {
    return proto::buildEnvelope({code, std::nullopt, std::string(text)});
}

const std::string kSuperseded =
    failure(403, "You have been logged out because this account logged in on another device.");
const std::string kEnded = failure(401, "Your session has ended. Please log in again.");

class HotRows : public ::testing::Test {
  public:
    // Public: the cases below change the state through a reference to the fixture.
    explicit HotRows(nimbrel::server::Settings settings = testSettings()) : server(settings) {
        GameFlags flags;
        flags.anonLoggingEnabled = true;
        server.setFlags(flags);
        server.addUser("ada", "pw");
        other = Store::open(server.location(), Store::Mode::MustExist);
        otherApi = std::make_unique<Api>(*other, server.settings());
    }

    // Logs records until one costs no read of the database: the game and session are remembered
    // (on PostgreSQL that starts once the listener connection listens).
    bool warmUp(Client& c) {
        for (int i = 0; i < 500; ++i) {
            const auto reads = server.db().stats().reads;
            if (c.callOn(server.api(), "game_log", Verb::Post, record(1)).code != 200) return false;
            if (server.db().stats().reads == reads) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The answer a fresh server (remembering nothing) gives to the same call.
    std::string fromTheDatabase(const Client& c, const std::string& call, Verb verb, nlohmann::json params) {
        Api fresh(server.db(), server.settings());
        return fresh.handle(c.request(call, verb, std::move(params)));
    }

    Client client() { return Client(server.port(), TestServer::kGameId, server.key()); }

    std::int64_t storedWithEventId(int eventId) {
        return server.db().read([eventId](nimbrel::server::Connection& c) {
            auto& q = c.query("SELECT COUNT(*) FROM events WHERE event_id=?");
            q.bind(1, eventId);
            q.step();
            const auto n = q.integer(0);
            q.reset();
            return n;
        });
    }

    // The answer as the HTTP front gets it for a record: answered after its commit where it can
    // be (each step on a thread of its own, as a connection's would be), else by handle().
    static std::string answeredLater(Api& api, const nimbrel::server::HttpRequest& request) {
        std::promise<std::string> body;
        std::mutex stepsMutex;
        std::vector<std::future<void>> steps;
        Api::Later later{[&](std::function<void()> step) {
                             const std::lock_guard lock(stepsMutex);
                             steps.push_back(std::async(std::launch::async, std::move(step)));
                         },
                         [&](std::string b) { body.set_value(std::move(b)); },
                         [&](nimbrel::server::HttpRequest r) { body.set_value(api.handle(r)); }};
        if (!api.answerLater(request, std::move(later))) return api.handle(request);
        auto answer = body.get_future().get();
        const std::lock_guard lock(stepsMutex);
        for (auto& s : steps)
            s.wait();
        return answer;
    }

    // A record's answer, through answerLater() or handle().
    std::string logged(Client& c, bool later, int eventId) {
        if (!later) return c.callOn(server.api(), "game_log", Verb::Post, record(eventId)).body;
        return answeredLater(server.api(), c.request("game_log", Verb::Post, record(eventId)));
    }

    TestServer server;
    std::unique_ptr<Store> other;   // another connection to the same database
    std::unique_ptr<Api> otherApi;  // a server process beside this one
};

TEST_F(HotRows, ARecordFromRememberedRowsCostsNoRead) {
    Client ada = client();
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    ASSERT_TRUE(warmUp(ada));
    const auto before = server.db().stats();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(ada.callOn(server.api(), "game_log", Verb::Post, record(100 + i)).code, 200);
    EXPECT_EQ(server.db().stats().reads, before.reads);
    EXPECT_GE(server.db().stats().commits, before.commits + 20);
    // Other calls still read their rows.
    ASSERT_EQ(ada.callOn(server.api(), "game_data", Verb::Get, {{"Name", "level"}}).code, 200);
    EXPECT_GT(server.db().stats().reads, before.reads);
}

TEST_F(HotRows, EveryChangeToRememberedRowsGivesTheAnswerTheDatabaseGives) {
    struct Case {
        const char* what;
        bool anonymous;
        std::function<void(HotRows&, Client&)> change;
        std::string expected;
    };
    const auto flags = [](auto set) {
        GameFlags f;
        set(f);
        return f;
    };
    const Case cases[] = {
        {"a login in this process", false,
         [](HotRows& t, Client&) {
             Client tablet = t.client();
             ASSERT_EQ(tablet.logIn("ada", "pw").code, 200);
         },
         kSuperseded},
        {"a login in another process", false,
         [](HotRows& t, Client&) {
             Client tablet = t.client();
             ASSERT_EQ(tablet
                           .callOn(*t.otherApi, "login", Verb::Post,
                                   {{"Username", "ada"}, {"Password", "pw"}}, true)
                           .code,
                       200);
         },
         kSuperseded},
        {"a logout in this process", false,
         [](HotRows& t, Client& c) { ASSERT_EQ(c.callOn(t.server.api(), "login", Verb::Delete).code, 200); },
         kEnded},
        {"a logout in another process", false,
         [](HotRows& t, Client& c) { ASSERT_EQ(c.callOn(*t.otherApi, "login", Verb::Delete).code, 200); },
         kEnded},
        {"logging switched off here", false,
         [&](HotRows& t, Client&) {
             t.server.setFlags(flags([](GameFlags& f) { f.loggingEnabled = false; }));
         },
         failure(503, "Game logging is disabled for this game.")},
        {"logging switched off elsewhere", false,
         [&](HotRows& t, Client&) {
             nimbrel::server::setGameStatus(*t.other, TestServer::kGameId,
                                            flags([](GameFlags& f) { f.loggingEnabled = false; }));
         },
         failure(503, "Game logging is disabled for this game.")},
        {"anonymous logging switched off elsewhere", true,
         [&](HotRows& t, Client&) {
             nimbrel::server::setGameStatus(*t.other, TestServer::kGameId,
                                            flags([](GameFlags& f) { f.anonLoggingEnabled = false; }));
         },
         failure(503, "Anonymous game logging is disabled for this game.")},
        {"the game switched off elsewhere", false,
         [&](HotRows& t, Client&) {
             nimbrel::server::setGameStatus(*t.other, TestServer::kGameId,
                                            flags([](GameFlags& f) { f.lumoraEnabled = false; }));
         },
         failure(503, "The research server is not accepting calls for this game.")},
        {"the game's key replaced elsewhere", false,
         [](HotRows& t, Client&) {
             nimbrel::server::addGame(*t.other, TestServer::kGameId, randomKey(), "", {}, true);
         },
         nimbrel::server::uniformFailureBody()},
    };
    // The first record after the change is answered by handle() or, as the HTTP front does, after
    // its commit (where the write itself finds the remembered rows stale).
    for (const bool later : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (later ? ", answered after the commit" : ""));
            HotRows& t = *this;
            // Each case on a fresh game state: flags as set up, a new login.
            server.setFlags(flags(
                [](GameFlags& f) { f.lumoraEnabled = f.loggingEnabled = f.anonLoggingEnabled = true; }));
            nimbrel::server::addGame(server.db(), TestServer::kGameId, server.key(), "", {}, true);
            Client player = client();
            if (c.anonymous)
                ASSERT_EQ(player.logInAnonymous(later ? 141 : 41).code, 200);  // an id of its own per pass
            else
                ASSERT_EQ(player.logIn("ada", "pw").code, 200);
            ASSERT_TRUE(warmUp(player));
            c.change(t, player);
            const std::string remembered = logged(player, later, 7);
            EXPECT_EQ(remembered, c.expected);
            EXPECT_EQ(remembered, fromTheDatabase(player, "game_log", Verb::Post, record(7)));
            // And straight after, with whatever the first answer left in memory.
            EXPECT_EQ(logged(player, later, 8), c.expected);
        }
}

TEST_F(HotRows, ARecordAnsweredAfterItsCommitIsStoredOnceAndAnsweredAsHandleWould) {
    Client ada = client();
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    ASSERT_TRUE(warmUp(ada));
    const auto request = ada.request("game_log", Verb::Post, record(60));
    const std::string first = answeredLater(server.api(), request);
    ASSERT_EQ(proto::readEnvelope(first)->httpCode, 200);
    // Sent again (its answer lost), by either path: the first answer, and still one row.
    EXPECT_EQ(answeredLater(server.api(), request), first);
    EXPECT_EQ(server.api().handle(request), first);
    EXPECT_EQ(storedWithEventId(60), 1);
}

TEST_F(HotRows, ASwitchTurnedBackOnElsewhereIsSeenAtOnce) {
    struct Case {
        const char* what;
        bool anonymous;
        void (*set)(GameFlags&, bool on);
    };
    const Case cases[] = {
        {"logging", false, [](GameFlags& f, bool on) { f.loggingEnabled = on; }},
        {"the game", false, [](GameFlags& f, bool on) { f.lumoraEnabled = on; }},
        {"anonymous logging", true, [](GameFlags& f, bool on) { f.anonLoggingEnabled = on; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Client player = client();
        if (c.anonymous)
            ASSERT_EQ(player.logInAnonymous(42).code, 200);
        else
            ASSERT_EQ(player.logIn("ada", "pw").code, 200);
        ASSERT_TRUE(warmUp(player));
        GameFlags off, on;
        c.set(off, false);
        c.set(on, true);
        server.setFlags(off);
        // Refused, and the refusing game row is what is remembered now.
        ASSERT_EQ(player.callOn(server.api(), "game_log", Verb::Post, record(30)).code, 503);
        nimbrel::server::setGameStatus(*other, TestServer::kGameId, on);
        EXPECT_EQ(player.callOn(server.api(), "game_log", Verb::Post, record(31)).code, 200);
    }
    EXPECT_EQ(storedWithEventId(31), 3);
}

TEST_F(HotRows, AGameKeyReplacedElsewhereIsTheOneAccepted) {
    Client ada = client();
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    ASSERT_TRUE(warmUp(ada));
    const std::string newKey = randomKey();
    nimbrel::server::addGame(*other, TestServer::kGameId, newKey, "", {}, true);
    Client withNewKey(server.port(), TestServer::kGameId, newKey);
    withNewKey.apiKey = ada.apiKey;
    EXPECT_EQ(withNewKey.callOn(server.api(), "game_log", Verb::Post, record(40)).code, 200);
    EXPECT_EQ(ada.callOn(server.api(), "game_log", Verb::Post, record(41)).body,
              nimbrel::server::uniformFailureBody());
}

TEST_F(HotRows, AResendAfterALoginElsewhereGetsItsFirstAnswer) {
    Client ada = client();
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    ASSERT_TRUE(warmUp(ada));
    const auto data = ada.encryptParams(record(55), false);
    auto resend = ada.request("game_log", Verb::Post);
    resend.body = "ID=" + std::to_string(TestServer::kGameId) + "&Data=" + proto::formEncoded(data) +
                  "&ApiKey=" + proto::formEncoded(*ada.apiKey);
    const std::string first = server.api().handle(resend);
    ASSERT_EQ(proto::readEnvelope(first)->httpCode, 200);
    Client tablet = client();
    ASSERT_EQ(
        tablet.callOn(*otherApi, "login", Verb::Post, {{"Username", "ada"}, {"Password", "pw"}}, true).code,
        200);
    EXPECT_EQ(server.api().handle(resend), first);
    EXPECT_EQ(Api(server.db(), server.settings()).handle(resend), first);
    EXPECT_EQ(ada.callOn(server.api(), "game_log", Verb::Post, record(56)).body, kSuperseded);
}

class HotRowsIdle : public HotRows {
  protected:
    static nimbrel::server::Settings shortIdle() {
        auto s = testSettings();
        s.sessionIdleTimeout = std::chrono::seconds(2);
        return s;
    }
    HotRowsIdle() : HotRows(shortIdle()) {}
};

TEST_F(HotRowsIdle, RecordsKeepARememberedSessionAliveAndItEndsWhenIdle) {
    Client ada = client();
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    ASSERT_TRUE(warmUp(ada));
    // Past the idle time since the login, with no read: the remembered last_seen follows the writes.
    const auto reads = server.db().stats().reads;
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(ada.callOn(server.api(), "game_log", Verb::Post, record(10 + i)).code, 200) << i;
    }
    EXPECT_EQ(server.db().stats().reads, reads);
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    const std::string idle = ada.callOn(server.api(), "game_log", Verb::Post, record(20)).body;
    EXPECT_EQ(idle, kEnded);
    EXPECT_EQ(idle, fromTheDatabase(ada, "game_log", Verb::Post, record(20)));
}

}  // namespace
