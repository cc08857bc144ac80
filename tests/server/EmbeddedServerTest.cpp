// The in-process form the game starts: free loopback port, its own database, open enrollment.

#include <gtest/gtest.h>

#include "TestServer.h"
#include "server/EmbeddedServer.h"

namespace {

using namespace testing_support;
using nimbrel::server::EmbeddedServer;

// Starts the server twice on one database file. The inner block destroys the first server, so the
// second start finds the file released.
TEST(EmbeddedServer, ServesTheGameOnAFreeLoopbackPort) {
    TempDir dir;
    EmbeddedServer::Options options;
    options.dbPath = (dir.path() / "research.sqlite").string();
    options.gameId = 18;
    options.gameKey = randomKey();
    options.settings = testSettings();
    {
        auto started = EmbeddedServer::start(options);
        ASSERT_TRUE(started) << started.error();
        // Refers to the server held by started, so it is valid only inside this block.
        auto& server = *started.value();
        EXPECT_GT(server.port(), 0);
        EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()) + "/lumora/TRUNK/");
        Client player(server.port(), 18, options.gameKey);
        ASSERT_EQ(player.logIn("first-time player", "pw").code, 200);  // enrolled on first login
        EXPECT_EQ(player
                      .call("game_log", Verb::Post,
                            {{"Timestamp", 1}, {"LevelTime", 0}, {"Level", 1}, {"EventID", 1}})
                      .code,
                  200);
    }
    // A second start on the same file keeps the accounts, and a changed key takes effect.
    options.gameKey = randomKey();
    // The options now carry a new key while the file still holds the game made with the old one.
    // The client below logs in with the new key, which works only if the start has replaced the
    // stored one.
    auto again = EmbeddedServer::start(options);
    ASSERT_TRUE(again) << again.error();
    Client player(again.value()->port(), 18, options.gameKey);
    EXPECT_EQ(player.logIn("first-time player", "pw").code, 200);
    // Open enrollment must not take over a known name: a wrong password for an existing account is
    // refused and does not enroll it again.
    EXPECT_EQ(player.logIn("first-time player", "other").code, 401);
}

TEST(EmbeddedServer, ReportsAnUnusableDatabase) {
    EmbeddedServer::Options options;
    options.dbPath = "/nonexistent-folder/research.sqlite";
    options.gameId = 18;
    options.gameKey = randomKey();
    options.settings = testSettings();
    const auto started = EmbeddedServer::start(options);
    ASSERT_FALSE(started);
    // The message has to name the path, so that whoever started the game can see which location
    // failed.
    EXPECT_NE(started.error().find("/nonexistent-folder"), std::string::npos) << started.error();
    TempDir dir;
    options.dbPath = (dir.path() / "research.sqlite").string();
    options.gameKey = "too short";
    // This time the folder is usable and only the key is wrong. The key must be rejected before
    // the database is created, so no file may be left behind.
    EXPECT_FALSE(EmbeddedServer::start(options));
    EXPECT_FALSE(std::filesystem::exists(options.dbPath));
}

}  // namespace
