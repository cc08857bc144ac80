// Records a study can trust, against a study's own nimbrel-server: filed under the player who
// played, none lost when the connection dies and the player logs in again or when the game is
// killed, and an events stream that tells what the server took from what it refused.

#include "E2eSupport.h"
#include "src/GameConstants.h"
#include "src/Lumora/LMError.h"

namespace nimbrel::e2e {
namespace {

using GC = GameConstants;
using RecordTrust = E2eTest;

std::vector<std::string> withQuietSanitizer(std::vector<std::string> environment) {
    environment.push_back("ASAN_OPTIONS=quarantine_size_mb=16");
    return environment;
}

// The two records are the same event with the same contents.
bool sameRecord(const json& a, const json& b) {
    return a["event"] == b["event"] && a["record"] == b["record"];
}

// The number in "outbox: N waiting gameplay records go out" lines of a transcript, summed.
int resentByOutbox(const std::string& transcript) {
    int n = 0;
    const std::string marker = "LM Status - outbox: ";
    for (auto at = transcript.find(marker); at != std::string::npos; at = transcript.find(marker, at + 1))
        n += std::stoi(transcript.substr(at + marker.size()));
    return n;
}

TEST_F(RecordTrust, RecordsQueuedWhenTheConnectionDiesGoOutUnderTheSamePlayersNextLogin) {
    StudyServer server(dir / "study.sqlite");
    server.start();
    auto environment = withQuietSanitizer(StudyServer::gameEnvironment());
    environment.push_back("NIMBREL_AUTOPILOT_ANSWER=back-to-main");
    Child game(autopilotRun(shortGames({"--autopilot-games", "1", "--server", server.baseUrl()})),
               environment);

    ASSERT_TRUE(game.waitFor("autopilot: game 1 started")) << game.transcript();
    EXPECT_EQ(server.stop(), 0);  // the connection dies in the middle of the game
    ASSERT_TRUE(game.waitFor("autopilot: connection message \"")) << game.transcript();
    // Back to Main ends the game; the next login finds the server back.
    ASSERT_TRUE(game.waitFor("autopilot: pressing Back to Main")) << game.transcript();
    server.start();
    ASSERT_EQ(game.finish(kShortGamesSeconds), 0) << game.transcript();
    const std::string& out = game.transcript();
    EXPECT_NE(out.find("autopilot: game 1 abandoned"), std::string::npos) << out;
    EXPECT_NE(out.find("autopilot: done: 1 games"), std::string::npos) << out;
    EXPECT_GE(resentByOutbox(out), 1) << "records waited for the new login\n" << out;
    server.stop();

    // Every record of both games is in the export, once, in the order played.
    const EventsStreamFile events(dir / "events.jsonl");
    EXPECT_EQ(events.taken().size(), events.all().size()) << "a record was never taken";
    const auto stored = exportedEvents(server.db());
    EXPECT_TRUE(sameRecords(events.taken(), stored));
    // The abandoned game's last records came in under the second login, the one the next game
    // was played in (whether or not any of its records got through before the connection died).
    std::size_t secondStart = 0;
    for (std::size_t i = 1; i < stored.size(); ++i)
        if (stored[i]["event_id"] == GC::EVENT_LEVEL_START) secondStart = i;
    ASSERT_GT(secondStart, 0u) << "two games were started";
    std::string sessions;
    for (const json& e : stored)
        sessions += e["session_id"].dump() + ":" + e["event_id"].dump() + " ";
    EXPECT_EQ(stored[secondStart - 1]["session_id"], stored[secondStart]["session_id"]) << sessions;
    for (const json& e : stored)
        EXPECT_EQ(e["user_name"], StudyServer::kUser);
}

TEST_F(RecordTrust, RecordsOfAGameKilledWhileTheServerIsAwayReachItAfterThePlayersNextStart) {
    StudyServer server(dir / "study.sqlite");
    server.start();
    const auto environment = withQuietSanitizer(StudyServer::gameEnvironment());
    {
        Child game(autopilotRun({"--server", server.baseUrl()}), environment);
        ASSERT_TRUE(game.waitFor("autopilot: game 1 started")) << game.transcript();
        EXPECT_EQ(server.stop(), 0);
        ASSERT_TRUE(game.waitFor("autopilot: connection message \"")) << game.transcript();
        game.signal(SIGKILL);  // or the battery runs out
        EXPECT_EQ(game.finish(), -1);
    }
    const EventsStreamFile first(dir / "events.jsonl");
    const auto waiting = first.with("unanswered");
    ASSERT_GE(waiting.size(), 1u) << "records were waiting when the game was killed";
    EXPECT_TRUE(fs::exists(dir / "data" / "outbox.sqlite"));

    server.start();
    fs::rename(dir / "events.jsonl", dir / "events-killed.jsonl");
    Child again(autopilotRun(shortGames({"--autopilot-games", "1", "--server", server.baseUrl()})),
                environment);
    ASSERT_EQ(again.finish(kShortGamesSeconds), 0) << again.transcript();
    server.stop();
    const EventsStreamFile second(dir / "events.jsonl");

    // The killed run's waiting records came back, in order, first thing after the login.
    ASSERT_EQ(second.earlierRun.size(), waiting.size()) << again.transcript();
    for (std::size_t i = 0; i < waiting.size(); ++i)
        EXPECT_TRUE(sameRecord(second.earlierRun[i], waiting[i])) << i;
    // The server has each record of both runs exactly once: the first run's taken ones, the
    // ones it left waiting, then the second run's.
    std::vector<json> expected = first.taken();
    expected.insert(expected.end(), second.earlierRun.begin(), second.earlierRun.end());
    const auto taken = second.taken();
    expected.insert(expected.end(), taken.begin(), taken.end());
    EXPECT_EQ(taken.size(), second.all().size());
    EXPECT_TRUE(sameRecords(expected, exportedEvents(server.db())));
}

TEST_F(RecordTrust, WithLoggingOffTheEventsStreamMarksEveryRecordRefused) {
    StudyServer server(dir / "study.sqlite");
    Child off({NIMBREL_SERVER_BINARY, "set-status", "--db", server.db().string(), "--game", "18", "--logging",
               "0"});
    ASSERT_EQ(off.finish(), 0) << off.transcript();
    server.start();
    Child game(autopilotRun({"--autopilot-games", "1", "--server", server.baseUrl()}),
               withQuietSanitizer(StudyServer::gameEnvironment()));
    ASSERT_EQ(game.finish(), 0) << game.transcript();
    server.stop();

    const EventsStreamFile events(dir / "events.jsonl");
    ASSERT_FALSE(events.all().empty());
    EXPECT_EQ(events.with("refused").size(), events.all().size());
    EXPECT_EQ(events.all().front()["reason"], std::string(LMError::MSG_GameLoggingDisabled));
    EXPECT_TRUE(events.accepted.empty());
    EXPECT_TRUE(exportedEvents(server.db()).empty());
}

// A player logs in, leaves with "Not You", and the game goes to the background and comes back
// while the login dialog waits; a finger on Play behind the dialog; then the next player logs
// in and plays. Every record is the next player's.
TEST_F(RecordTrust, AfterNotYouNoRecordIsFiledUnderThePreviousPlayer) {
    StudyServer server(dir / "study.sqlite");
    ASSERT_EQ(runWithInput(std::string(NIMBREL_SERVER_BINARY) + " add-user --db " + server.db().string() +
                               " --game 18 --name jay --hash-cost minimal",
                           "jay-password\n"),
              0);
    server.start();
    const std::string password = StudyServer::kPassword;
    std::ofstream(dir / "run.script")
        << "at 2500 type " << StudyServer::kUser << "\n"
        << "at 2600 key enter\n"
        << "at 2700 type " << password << "\n"  // logged in when loading completes
        << "at 11000 screenshot title\n"
           "at 11500 touch began 315 60\n"  // "Not You"
           "at 11550 touch ended 315 60\n"
           "at 12000 app deactivate\n"
           "at 12500 app activate\n"
           "at 15000 touch began 870 512\n"  // the edge of Play that the dialog leaves uncovered
           "at 15050 touch ended 870 512\n"
           "at 16000 screenshot dialog\n"
           "at 16500 type jay\n"
           "at 16600 key enter\n"
           "at 16700 type jay-password\n"
           "at 16800 key enter\n"
           "at 20000 touch began 700 512\n"  // Play
           "at 20050 touch ended 700 512\n"
           "at 26000 screenshot game\n"
           "at 26500 quit\n";
    Child game({NIMBREL_BINARY, "--headless", "--script", (dir / "run.script").string(), "--data-dir",
                (dir / "data").string(), "--events-out", (dir / "events.jsonl").string(), "--screenshot-dir",
                (dir / "shots").string(), "--server", server.baseUrl()},
               withQuietSanitizer({std::string("NIMBREL_GAME_KEY=") + StudyServer::kGameKey}));
    ASSERT_EQ(game.finish(), 0) << game.transcript();
    server.stop();

    const EventsStreamFile events(dir / "events.jsonl");
    const auto stored = exportedEvents(server.db());
    ASSERT_FALSE(stored.empty()) << "the next player played\n" << game.transcript();
    EXPECT_EQ(stored.front()["event_id"], GC::EVENT_LEVEL_START);
    for (const json& e : stored)
        EXPECT_EQ(e["user_name"], "jay") << e.dump();
    EXPECT_TRUE(sameRecords(events.taken(), stored));
    EXPECT_EQ(events.taken().size(), events.all().size());
}

}  // namespace
}  // namespace nimbrel::e2e
