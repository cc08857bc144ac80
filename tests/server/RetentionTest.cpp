// What the tables keep: handled requests for the retry window only, removed by the scheduled
// clean-up (never per request); no login_attempts rows for refused attempts; the sizes reported.

#include <gtest/gtest.h>

#include "TestServer.h"
#include "server/Cleanup.h"
#include "server/Text.h"

namespace {

using namespace testing_support;
using nimbrel::server::cleanUp;
using nimbrel::server::Connection;
using nimbrel::server::nowSeconds;
using nimbrel::server::tableSizes;

std::int64_t rows(nimbrel::server::Store& db, const std::string& table) {
    for (const auto& t : tableSizes(db, TestDatabase::onPostgres()))
        if (t.table == table) return t.rows;
    ADD_FAILURE() << "no table " << table;
    return -1;
}

TEST(Retention, HandledRequestsAreKeptForTheRetryWindowOnly) {
    auto settings = testSettings();
    settings.retryWindow = std::chrono::hours(2);
    TestServer server(settings);
    server.addUser("ada", "pw");
    Client ada(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    constexpr int kRecords = 300;
    std::string firstData;
    for (int i = 0; i < kRecords; ++i) {
        const std::string data = ada.encryptParams(
            {{"Timestamp", 1.0 + i}, {"LevelTime", 0.5}, {"Level", 1}, {"EventID", i}}, false);
        if (i == 0) firstData = data;
        ASSERT_EQ(ada.send("game_log", Verb::Post, data, false).code, 200);
    }
    auto& db = server.db();
    EXPECT_EQ(rows(db, "handled_requests"), kRecords);

    // Within the window a resent request is answered as before and stored once.
    const auto now = nowSeconds();
    EXPECT_EQ(cleanUp(db, settings, now + 3600).handledRequests, 0);
    EXPECT_EQ(ada.send("game_log", Verb::Post, firstData, false).code, 200);
    EXPECT_EQ(rows(db, "events"), kRecords);

    // Past it, the clean-up removes them all; the records stay.
    EXPECT_EQ(cleanUp(db, settings, now + 2 * 3600 + 5).handledRequests, kRecords);
    EXPECT_EQ(rows(db, "handled_requests"), 0);
    EXPECT_EQ(rows(db, "events"), kRecords);
}

TEST(Retention, RefusedLoginsLeaveNoRowsAndThrottleRowsExpire) {
    auto settings = testSettings();
    settings.freeFailuresPerName = 2;
    settings.firstLoginDelay = std::chrono::minutes(10);
    TestServer server(settings);
    server.addUser("ada", "pw");
    Client guesser(server.port(), TestServer::kGameId, server.key());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(guesser.logIn("ada", "guess" + std::to_string(i)).code, 401);
    auto& db = server.db();
    EXPECT_EQ(rows(db, "login_attempts"), 3);  // two free failures and one that started the delay
    EXPECT_EQ(rows(db, "login_marks"), 6);     // those three, for the name and for the address

    const auto now = nowSeconds();
    EXPECT_EQ(cleanUp(db, settings, now + 60).throttleRows, 0);  // the delay still runs
    EXPECT_GT(cleanUp(db, settings, now + 2 * 3600).throttleRows, 0);
    EXPECT_EQ(rows(db, "login_marks"), 0);
    EXPECT_EQ(rows(db, "login_throttle"), 0);
    EXPECT_EQ(rows(db, "login_attempts"), 3);  // the audit of checked attempts stays

    for (const auto& t : tableSizes(db, TestDatabase::onPostgres()))
        EXPECT_GE(t.bytes, 0) << t.table;  // both engines tell the space each table takes
}

}  // namespace
