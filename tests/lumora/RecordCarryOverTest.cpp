// Gameplay records that a login would have dropped: kept for the player who made them, sent
// under that player's next login in their order and exactly once, never under anyone else; and
// kept on disk across runs of the program.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "SessionHarness.h"

namespace nimbrel {
namespace {

using namespace lumora_testing;

// A research server whose logins name the player in their ApiKey and universal id, and whose
// game_log answers can be switched to failures.
struct CarryServer {
    ScriptedResearchServer scripted;
    bool logsFail = false;
    int logFailureDelayMs = 0;
    int logins = 0;
    // Each game_log request as "event@ApiKey", and whether it was taken.
    std::vector<std::pair<std::string, bool>> logs;
    CarryServer() {
        scripted.override = [this](const SentRequest& r) -> std::optional<Reply> {
            if (r.call == "login" && !r.has("_method")) {
                const std::string user = r.params.value("Username", std::string("?"));
                return Reply::with(200,
                                   envelope(200, loginResult("key-" + user + "-" + std::to_string(++logins),
                                                             "uid-" + user, 1'700'000'100)));
            }
            if (r.call != "game_log") return std::nullopt;
            logs.emplace_back(std::to_string(r.params["EventID"].get<int>()) + "@" + r.fields.at("ApiKey"),
                              !logsFail);
            if (!logsFail) return std::nullopt;
            Reply failure = Reply::with(500, "down");
            failure.delayMs = logFailureDelayMs;
            return failure;
        };
    }
    std::vector<std::string> taken() const {
        std::vector<std::string> out;
        for (const auto& [what, ok] : logs)
            if (ok) out.push_back(what);
        return out;
    }
    std::size_t failures() const { return logs.size() - taken().size(); }
};

struct RecordCarryOver : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("nimbrel-carry-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    CarryServer server;
    std::unique_ptr<SessionHarness> h;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        startProgram();
    }
    void TearDown() override {
        h.reset();
        std::filesystem::remove_all(dir);
    }
    // A start of the program: a new session on the same outbox file.
    void startProgram() {
        h.reset();
        h = std::make_unique<SessionHarness>(5000, engine::DurableQueue::open(dir / "outbox.sqlite"));
        h->init(server.scripted.baseURL());
    }
    LumoraSessionImpl& s() { return *h->session; }
    void logIn(const std::string& user) {
        bool done = false;
        s().LogIn(user, "pw", false, [&](const LMGameStatus&, const LMLogin&) { done = true; });
        ASSERT_TRUE(h->pumpUntil([&] { return done; })) << user;
    }
    void record(int eventID) { s().LogData(1'700'000'000.0 + eventID, eventID, 1, eventID); }
    bool idle() { return !s().HasQueuedRequests() && h->http->activeTransfers() == 0; }
    // Sends until the head request fails and the queue stalls behind it.
    void stall() {
        ASSERT_TRUE(h->pumpUntil([&] { return h->http->activeTransfers() == 0; }));
    }
};

TEST_F(RecordCarryOver, TheSamePlayersNextLoginSendsTheWaitingRecordsInOrderUnderItsKey) {
    logIn("ann");
    server.logsFail = true;
    for (int e : {10, 11, 12})
        record(e);
    stall();
    ASSERT_TRUE(s().HasQueuedRequests()) << "the first record failed and the queue waits";
    server.logsFail = false;
    logIn("ann");  // a re-login (Back to Main, or coming back from the background)
    record(13);    // made under the new login
    ASSERT_TRUE(h->pumpUntil([&] { return idle(); }));
    EXPECT_EQ(server.taken(),
              (std::vector<std::string>{"10@key-ann-2", "11@key-ann-2", "12@key-ann-2", "13@key-ann-2"}));
    EXPECT_EQ(h->outbox->size(), 0u) << "the outbox forgets what the server took";
    // The records went out with the encrypted block they were made with.
    const auto sent = server.scripted.sent();
    std::map<int, std::set<std::string>> dataOf;
    for (const auto& r : sent)
        if (r.call == "game_log") dataOf[r.params["EventID"].get<int>()].insert(r.fields.at("Data"));
    EXPECT_EQ(dataOf[10].size(), 1u) << "a resend carries the same Data";
}

TEST_F(RecordCarryOver, ARecordInFlightWhenALoginIsMadeIsKeptIfItFails) {
    logIn("ann");
    server.logsFail = true;
    server.logFailureDelayMs = 150;
    record(20);  // in flight while the login is made
    bool done = false;
    s().LogIn("ann", "pw", false, [&](const LMGameStatus&, const LMLogin&) { done = true; });
    ASSERT_TRUE(h->pumpUntil([&] { return server.failures() == 1; }));
    server.logsFail = false;
    ASSERT_TRUE(h->pumpUntil([&] { return done && idle(); }));
    EXPECT_EQ(server.taken(), (std::vector<std::string>{"20@key-ann-2"}));
}

TEST_F(RecordCarryOver, AnotherPlayersLoginNeverCarriesThemAndTheirOwnerGetsThemLater) {
    logIn("ann");
    server.logsFail = true;
    record(30);
    record(31);
    stall();
    server.logsFail = false;
    logIn("bob");
    record(32);
    ASSERT_TRUE(h->pumpUntil([&] { return idle(); }));
    EXPECT_EQ(server.taken(), (std::vector<std::string>{"32@key-bob-2"}));
    for (const auto& [what, ok] : server.logs) {
        if (what.find("key-bob") != std::string::npos) {
            EXPECT_EQ(what, "32@key-bob-2") << "never under bob";
        }
    }
    EXPECT_EQ(s().SetAsideCount(), 2u);

    logIn("ann");
    ASSERT_TRUE(h->pumpUntil([&] { return idle(); }));
    EXPECT_EQ(server.taken(), (std::vector<std::string>{"32@key-bob-2", "30@key-ann-3", "31@key-ann-3"}));
    EXPECT_EQ(s().SetAsideCount(), 0u);
    EXPECT_EQ(h->outbox->size(), 0u);
}

TEST_F(RecordCarryOver, RecordsOfARunThatEndedUnsentGoOutUnderThePlayersNextLoginFirst) {
    logIn("ann");
    server.logsFail = true;
    record(40);
    record(41);
    stall();
    ASSERT_EQ(h->outbox->size(), 2u);
    std::vector<int> earlier;
    startProgram();  // the program ends (or is killed) with the records unsent
    h->session->SetEarlierRecordHook(
        [&](const nlohmann::json& p) { earlier.push_back(p["EventID"].get<int>()); });
    server.logsFail = false;

    logIn("bob");  // not theirs
    ASSERT_TRUE(h->pumpUntil([&] { return idle(); }));
    EXPECT_EQ(h->outbox->size(), 2u);

    logIn("ann");
    record(42);
    ASSERT_TRUE(h->pumpUntil([&] { return idle(); }));
    EXPECT_EQ(server.taken(), (std::vector<std::string>{"40@key-ann-3", "41@key-ann-3", "42@key-ann-3"}));
    EXPECT_EQ(earlier, (std::vector<int>{40, 41}));
    EXPECT_EQ(h->outbox->size(), 0u);

    // A later login has nothing left to send.
    logIn("ann");
    ASSERT_TRUE(h->pumpUntil([&] { return idle(); }));
    EXPECT_EQ(server.taken().size(), 3u);
}

TEST_F(RecordCarryOver, ARecordsCallerHearsItTakenAfterARetryWithOtherCallbacks) {
    logIn("ann");
    server.logsFail = true;
    std::vector<std::string> heard;
    s().LogData(1'700'000'000.0, 1, 1, 50, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                std::nullopt, std::nullopt, [&] { heard.push_back("caller"); });
    stall();
    server.logsFail = false;
    ASSERT_TRUE(s().RetryQueuedRequest([&] { heard.push_back("retry"); }));  // as Try Again does
    ASSERT_TRUE(h->pumpUntil([&] { return idle(); }));
    EXPECT_EQ(heard, (std::vector<std::string>{"caller", "retry"}));
}

TEST_F(RecordCarryOver, LoggingOutForgetsTheCredentialsOfTheSilentReLogin) {
    logIn("ann");
    EXPECT_EQ(s().LastUserName(), "ann");
    EXPECT_EQ(s().LastPassword(), "pw");
    s().LogOut();
    EXPECT_EQ(s().LastUserName(), "");
    EXPECT_EQ(s().LastPassword(), "");
}

}  // namespace
}  // namespace nimbrel
