// Faults a study meets: the research server going away in the middle of a game and coming
// back, and damaged files in the player's data folder or beside the program.

#include "E2eSupport.h"
#include "engine/gfx/Bitmap.h"
#include "src/NimbrelMobile.h"

namespace nimbrel::e2e {
namespace {

using Faults = E2eTest;

std::string escapedForLog(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\n'               ? std::string("\\n")
               : c == '"' || c == '\\' ? std::string("\\") + c
                                       : std::string(1, c);
    return out;
}

TEST_F(Faults, RecordsQueuedWhileTheServerIsDownAreSentOnceAfterTryAgain) {
    StudyServer server(dir / "study.sqlite");
    server.start();
    auto environment = StudyServer::gameEnvironment();
    for (const auto& e : quietSanitizer())
        environment.push_back(e);
    Child game(autopilotRun(shortGames({"--autopilot-games", "2", "--server", server.baseUrl()})),
               environment);

    ASSERT_TRUE(game.waitFor("autopilot: game 1 started")) << game.transcript();
    EXPECT_EQ(server.stop(), 0);
    const auto message = game.waitFor("autopilot: connection message \"");
    ASSERT_TRUE(message) << game.transcript();
    EXPECT_EQ(between(*message, "message \"", "\" ("), escapedForLog(NimbrelMobile::connectionProblemText()));
    EXPECT_EQ(between(*message, "(requests queued: ", ")"), "yes");
    // While the server is away, Try Again keeps failing and the message stays.
    server.start();
    const auto closed = game.waitFor("autopilot: connection message closed after ");
    ASSERT_TRUE(closed) << game.transcript();
    EXPECT_GE(std::stoi(between(*closed, "closed after ", " presses")), 1);
    EXPECT_EQ(game.finish(kShortGamesSeconds), 0) << game.transcript();
    // The message came in the middle of the first game.
    const auto over = game.transcript().find("autopilot: game 1 over");
    ASSERT_NE(over, std::string::npos) << game.transcript();
    EXPECT_LT(game.transcript().find("autopilot: connection message"), over) << game.transcript();
    EXPECT_NE(game.transcript().find("autopilot: done: 2 games"), std::string::npos) << game.transcript();
    server.stop();

    const EventsStreamFile events(dir / "events.jsonl");
    EXPECT_EQ(events.taken().size(), events.all().size()) << "every record was answered by the server";
    EXPECT_TRUE(sameRecords(events.taken(), exportedEvents(server.db())));
}

// A refused login does not leave the run waiting for ever: after a few tries the autopilot
// names the server's reason and the run fails.
TEST_F(Faults, ARefusedAutopilotLoginEndsTheRunWithTheReason) {
    StudyServer server(dir / "study.sqlite");
    server.start();
    auto environment = StudyServer::gameEnvironment();
    environment.back() = "NIMBREL_AUTOPILOT_PASSWORD=not-the-password";
    Child game(autopilotRun({"--server", server.baseUrl()}), environment);
    EXPECT_NE(game.finish(120), 0);
    const auto& out = game.transcript();
    const std::string said = between(out, "autopilot: cannot log in as rook: ", "\n");
    EXPECT_FALSE(said.empty()) << out;
    EXPECT_EQ(out.find("autopilot: game 1 started"), std::string::npos) << out;
    server.stop();
}

// A damaged store is set aside, the player starts afresh, and the game is played.
TEST_F(Faults, ADamagedStoreIsKeptAsideAndTheGameIsPlayed) {
    struct Case {
        const char* what;
        std::string file;  // in the data folder
        std::string content;
    };
    const std::vector<Case> cases = {
        {"settings store", "ravenHighScore.json", "{\"isTutOn\": tr"},
        {"login store", "LMDialogsAPI_2F93633BE6C5.json", std::string("\x89PNG\0\x01garbage", 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = dir / c.file / "data";
        fs::create_directories(data);
        std::ofstream(data / c.file, std::ios::binary) << c.content;
        Child game(
            {NIMBREL_BINARY, "--headless", "--autopilot", "--frames", "2400", "--data-dir", data.string()},
            quietSanitizer());
        EXPECT_EQ(game.finish(), 0) << game.transcript();
        // Past the login and the title screen: a game was started and flown.
        EXPECT_NE(game.transcript().find("autopilot: game 1 started"), std::string::npos)
            << game.transcript();
        EXPECT_TRUE(fs::exists(data / (c.file + ".corrupt")));
        EXPECT_NE(game.transcript().find("kept it as"), std::string::npos) << game.transcript();
        // The store was written afresh and reads back.
        EXPECT_TRUE(json::accept(std::ifstream(data / c.file))) << c.file;
    }
}

// A copy of the program beside shipped files that are the real ones but for a malformed
// Data.xml: it still starts, logs in and shows the title screen.
TEST_F(Faults, AMalformedTuningFileIsReportedAndTheGameStillPlays) {
    const fs::path bin = dir / "bin";
    const fs::path real = fs::path(NIMBREL_BINARY).parent_path() / "assets";
    fs::create_directories(bin / "assets");
    std::error_code ec;
    fs::create_hard_link(NIMBREL_BINARY, bin / "nimbrel", ec);
    if (ec) fs::copy_file(NIMBREL_BINARY, bin / "nimbrel");
    for (const auto& entry : fs::directory_iterator(real))
        if (entry.path().filename() != "Data.xml")
            fs::create_symlink(entry.path(), bin / "assets" / entry.path().filename());
    std::ofstream(bin / "assets" / "Data.xml") << "<raven><MaxEnergy>10000</MaxEnergy><Gravity>";
    // A returning player: no tutorial, the game itself is played.
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "ravenHighScore.json")
        << R"({"isTutOn": false, "isMusicOn": true, "isSFXOn": true})";
    std::ofstream(dir / "run.script") << "at 2500 type rook\n"
                                         "at 2600 key enter\n"
                                         "at 2700 type secret-pw\n"
                                         "at 9500 screenshot title\n"
                                         // Play, then taps: a game on the defaults runs on.
                                         "at 11000 touch began 740 510\n"
                                         "at 11100 touch ended 740 510\n"
                                         "at 13000 touch began 500 300\n"
                                         "at 13100 touch ended 500 300\n"
                                         "at 14000 touch began 500 300\n"
                                         "at 14100 touch ended 500 300\n"
                                         "at 18000 quit\n";
    Child game({(bin / "nimbrel").string(), "--headless", "--script", (dir / "run.script").string(),
                "--data-dir", (dir / "data").string(), "--screenshot-dir", (dir / "shots").string()},
               quietSanitizer());
    ASSERT_EQ(game.finish(), 0) << game.transcript();
    ASSERT_TRUE(fs::exists(dir / "shots" / "title.png"));
    // The title screen's sky, not the dark loading screen or the dimmed login.
    const auto sky = engine::Bitmap::load(dir / "shots" / "title.png").pixel(512, 20);
    EXPECT_GT(sky.b, 150) << int(sky.r) << "," << int(sky.g) << "," << int(sky.b);
    EXPECT_GT(sky.g, 120);
    EXPECT_NE(game.transcript().find("is not well-formed XML"), std::string::npos) << game.transcript();
}

}  // namespace
}  // namespace nimbrel::e2e
