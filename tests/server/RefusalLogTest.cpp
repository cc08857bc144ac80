// Why the server refused a call, as a study team reads it in the server's log: in plain words,
// once per client and minute, and never with a key, password or ciphertext in it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

#include "TestServer.h"

namespace {

using namespace testing_support;

// The server's refusal lines, kept for the test.
struct Lines {
    std::mutex mutex;
    std::vector<std::string> refusals;
    std::vector<std::string> take() {
        const std::lock_guard lock(mutex);
        return std::exchange(refusals, {});
    }
};

nimbrel::server::Settings logging(const std::shared_ptr<Lines>& lines, std::chrono::seconds interval) {
    auto s = testSettings();
    s.refusalLogInterval = interval;
    s.log = [lines](std::string_view line) {
        const std::lock_guard lock(lines->mutex);
        if (line.rfind("refused: ", 0) == 0) lines->refusals.emplace_back(line);
    };
    return s;
}

constexpr const char* kPassword = "a-password-to-hide";

TEST(RefusalLog, SaysWhyInWordsWithoutSecrets) {
    const auto lines = std::make_shared<Lines>();
    TestServer server(logging(lines, std::chrono::seconds(0)));
    server.addUser("ada", kPassword);
    Client ada(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", kPassword).code, 200);
    const std::string wrongKey = randomKey();
    const nlohmann::json record = {{"Timestamp", 1.0},
                                   {"LevelTime", 1.0},
                                   {"Level", 1},
                                   {"EventID", 13},
                                   {"Data", nlohmann::json::object()}};

    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { Client(server.port(), TestServer::kGameId, wrongKey).logIn("ada", kPassword); },
         "login (400): its data could not be "},
        {[&] { Client(server.port(), 4242, server.key()).logIn("ada", kPassword); },
         "login (400): it names a game id this server does not have"},
        {[&] { Client(server.port(), TestServer::kGameId, server.key()).logIn("ada", "not-it"); },
         "login (401): "},
        {[&] {
             nimbrel::server::GameFlags off;
             off.loggingEnabled = false;
             server.setFlags(off);
             ada.call("game_log", Verb::Post, record);
         },
         "game_log (503): Game logging is disabled for this game."},
    };
    for (const auto& [send, words] : cases) {
        send();
        const auto refusals = lines->take();
        ASSERT_EQ(refusals.size(), 1u) << words;
        EXPECT_NE(refusals[0].find(words), std::string::npos) << refusals[0];
        for (const std::string& secret : {std::string(kPassword), wrongKey, server.key(), *ada.apiKey})
            EXPECT_EQ(refusals[0].find(secret), std::string::npos) << refusals[0];
    }
}

TEST(RefusalLog, AClientsRefusalsOfOneMinuteMakeOneLine) {
    const auto lines = std::make_shared<Lines>();
    TestServer server(logging(lines, std::chrono::minutes(1)));
    Client tablet(server.port(), TestServer::kGameId, randomKey());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tablet.logIn("ada", kPassword).code, 400);
    const auto refusals = lines->take();
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("refused: 127.0.0.1: login (400)"), std::string::npos) << refusals[0];
}

}  // namespace
