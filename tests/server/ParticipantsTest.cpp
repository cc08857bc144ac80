// A study team managing its participants against a serving research server: a reset password
// and a disabled player take effect at once, a withdrawn participant leaves nothing in any
// export but an audit line without personal data, and the status counts what came in.

#include <gtest/gtest.h>

#include <fstream>

#include "TestServer.h"
#include "server/AnalysisExport.h"
#include "server/Export.h"
#include "server/Participants.h"

namespace {

using namespace testing_support;
using namespace nimbrel::server;

const nlohmann::json kRecord = {{"Timestamp", 1767000000.0},
                                {"LevelTime", 1.5},
                                {"Level", 1},
                                {"EventID", 13},
                                {"Data", {{"Score", 3}, {"Data", "Type=Ascent"}}}};

PlayerRef named(const std::string& name) {
    return {TestServer::kGameId, name, std::nullopt};
}

TEST(Participants, APasswordResetOrADisabledPlayerTakesEffectAtOnce) {
    TestServer server;
    server.addUser("ada", "old-password");
    Client ada(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", "old-password").code, 200);
    ASSERT_EQ(ada.call("game_log", Verb::Post, kRecord).code, 200);

    resetPassword(server.db(), server.settings(), named("Ada"), "new-password");
    EXPECT_EQ(ada.call("game_log", Verb::Post, kRecord).code, 401) << "the old session has ended";
    Client again(server.port(), TestServer::kGameId, server.key());
    EXPECT_EQ(again.logIn("ada", "old-password").code, 401);
    ASSERT_EQ(again.logIn("ada", "new-password").code, 200);
    ASSERT_EQ(again.call("game_log", Verb::Post, kRecord).code, 200);

    setPlayerDisabled(server.db(), named("ada"), true);
    EXPECT_EQ(again.call("game_log", Verb::Post, kRecord).code, 401);
    Client refused(server.port(), TestServer::kGameId, server.key());
    const Reply login = refused.logIn("ada", "new-password");
    EXPECT_EQ(login.code, 401);
    Client stranger(server.port(), TestServer::kGameId, server.key());
    EXPECT_EQ(login.error, stranger.logIn("ada", "wrong").error) << "the uniform answer, nothing more";
    const auto rows = listPlayers(server.db(), TestServer::kGameId);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].disabled);
    EXPECT_EQ(rows[0].records, 2);
    EXPECT_EQ(rows[0].sessions, 2);

    setPlayerDisabled(server.db(), named("ada"), false);
    EXPECT_EQ(refused.logIn("ada", "new-password").code, 200);

    // An anonymous player is named by its account number.
    Client anon(server.port(), TestServer::kGameId, server.key());
    GameFlags anonymousOn;
    anonymousOn.anonLoggingEnabled = true;
    server.setFlags(anonymousOn);
    ASSERT_EQ(anon.logInAnonymous(77).code, 200);
    const auto anonAccount = listPlayers(server.db(), TestServer::kGameId).back().accountId;
    setPlayerDisabled(server.db(), {TestServer::kGameId, std::nullopt, anonAccount}, true);
    EXPECT_EQ(anon.call("game_log", Verb::Post, kRecord).code, 401);
    EXPECT_EQ(Client(server.port(), TestServer::kGameId, server.key()).logInAnonymous(77).code, 401);
    EXPECT_THROW(
        resetPassword(server.db(), server.settings(), {TestServer::kGameId, std::nullopt, anonAccount}, "x"),
        std::invalid_argument);
}

TEST(Participants, MistakesNameWhatIsWrong) {
    TestServer server;
    const std::pair<PlayerRef, const char*> cases[] = {
        {named("nobody"), "has no player nobody"},
        {{TestServer::kGameId, std::nullopt, 4242}, "has no account 4242"},
        {{99, std::string("ada"), std::nullopt}, "there is no game 99"},
        {{TestServer::kGameId, std::string("ada"), 1}, "not both"},
    };
    for (const auto& [player, message] : cases) {
        try {
            setPlayerDisabled(server.db(), player, true);
            ADD_FAILURE() << message;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(listPlayers(server.db(), 99), std::invalid_argument);
}

// Every file of both exports, as text.
std::string everyExportedByte(Store& db, const std::filesystem::path& dir) {
    std::string all;
    for (const auto format : {ExportFormat::Csv, ExportFormat::JsonLines}) {
        exportData(db, format, dir.string(), std::nullopt);
        exportAnalysis(db, format, dir.string(), std::nullopt);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path());
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

TEST(Participants, AWithdrawnParticipantLeavesNothingButAnAuditLine) {
    TestServer server;
    server.addUser("zelda-withdraws", "pw");
    server.addUser("bob", "pw");
    Client zelda(server.port(), TestServer::kGameId, server.key());
    Client bob(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(zelda.logIn("zelda-withdraws", "pw").code, 200);
    ASSERT_EQ(bob.logIn("bob", "pw").code, 200);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(zelda.call("game_log", Verb::Post, kRecord).code, 200);
    ASSERT_EQ(bob.call("game_log", Verb::Post, kRecord).code, 200);
    ASSERT_EQ(zelda.call("game_highscore", Verb::Post, {{"Score", 480}}).code, 200);
    ASSERT_EQ(zelda.call("game_data", Verb::Post, {{"Name", "level"}, {"Value", "3"}}).code, 200);
    const Reply wrong =
        Client(server.port(), TestServer::kGameId, server.key()).logIn("zelda-withdraws", "x");
    ASSERT_EQ(wrong.code, 401);

    TempDir before;
    ASSERT_NE(everyExportedByte(server.db(), before.path()).find("zelda-withdraws"), std::string::npos);

    const auto w = withdrawPlayer(server.db(), named("zelda-withdraws"));
    EXPECT_EQ(w.records, 3);
    EXPECT_EQ(w.scores, 1);
    EXPECT_EQ(w.sessions, 1);
    EXPECT_EQ(zelda.call("game_log", Verb::Post, kRecord).code, 401) << "its session is gone";

    TempDir after;
    const std::string exported = everyExportedByte(server.db(), after.path());
    EXPECT_EQ(exported.find("zelda-withdraws"), std::string::npos);
    EXPECT_NE(exported.find("bob"), std::string::npos) << "the others stay";
    const auto count = [&](const std::string& sql) {
        return server.db().read([&](Connection& c) {
            auto& q = c.query(sql);
            q.bind(1, w.accountId);
            q.step();
            return q.integer(0);
        });
    };
    for (const char* table : {"events", "scores", "game_data", "sessions", "survey_instances"})
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE account_id=?"), 0) << table;
    EXPECT_EQ(count("SELECT COUNT(*) FROM login_attempts WHERE user_name='zelda-withdraws' OR ?=0"), 0);

    const auto audit = auditLines(server.db());
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_NE(audit[0].second.find("withdraw-player: account " + std::to_string(w.accountId)),
              std::string::npos);
    EXPECT_EQ(audit[0].second.find("zelda"), std::string::npos) << audit[0].second;
    EXPECT_EQ(listPlayers(server.db(), TestServer::kGameId).size(), 1u);
}

TEST(Participants, TheStatusCountsPlayersSessionsAndRecentRecords) {
    TestServer server;
    server.addUser("ada", "pw");
    server.addUser("bob", "pw");
    Client ada(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(ada.call("game_log", Verb::Post, kRecord).code, 200);
    setPlayerDisabled(server.db(), named("bob"), true);
    const auto status = studyStatus(server.db(), std::nullopt);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].gameId, TestServer::kGameId);
    EXPECT_EQ(status[0].registered, 2);
    EXPECT_EQ(status[0].anonymous, 0);
    EXPECT_EQ(status[0].disabled, 1);
    EXPECT_EQ(status[0].sessionsToday, 1);
    EXPECT_EQ(status[0].recordsLastMinute, 4);
    EXPECT_EQ(status[0].recordsLastHour, 4);
    EXPECT_EQ(status[0].records, 4);
    EXPECT_TRUE(status[0].lastRecordAt.has_value());
    EXPECT_THROW(studyStatus(server.db(), 99), std::invalid_argument);
}

}  // namespace
