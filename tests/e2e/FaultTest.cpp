// Faults a study meets: the research server going away in the middle of a game and coming
// back, and damaged files in the player's data folder or beside the program.

#include "E2eSupport.h"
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
    Child game(autopilotRun({"--autopilot-games", "2", "--server", server.baseUrl()}), environment);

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
    EXPECT_EQ(game.finish(), 0) << game.transcript();
    EXPECT_NE(game.transcript().find("autopilot: game 1 over"), std::string::npos) << game.transcript();
    EXPECT_NE(game.transcript().find("autopilot: done: 2 games"), std::string::npos) << game.transcript();
    server.stop();

    EXPECT_TRUE(sameRecords(readJsonLines(dir / "events.jsonl"), exportedEvents(server.db())));
}

// Each damaged file is set aside or read around, and the game still starts and is played.
TEST_F(Faults, ADamagedStoreOrTuningFileStillStartsTheGame) {
    struct Case {
        const char* what;
        std::string file;  // below the data folder, or "assets/..." beside a copy of the program
        std::string content;
        std::string keptAside;  // the damaged store's new name; empty: none expected
    };
    const std::vector<Case> cases = {
        {"settings store", "ravenHighScore.json", "{\"isTutOn\": tr", "ravenHighScore.json.corrupt"},
        {"login store", "LMDialogsAPI_2F93633BE6C5.json", std::string("\x89PNG\0\x01garbage", 13),
         "LMDialogsAPI_2F93633BE6C5.json.corrupt"},
        {"tuning file", "assets/Data.xml", "<raven><MaxEnergy>10000</MaxEnergy><Gravity>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path run = dir / (std::string(c.what).substr(0, 5) + "-run");
        fs::create_directories(run / "data");
        std::string program = NIMBREL_BINARY;
        if (c.file.rfind("assets/", 0) == 0) {
            // A copy of the program whose shipped files are the real ones but for this one.
            const fs::path real = fs::path(NIMBREL_BINARY).parent_path() / "assets";
            fs::create_directories(run / "bin" / "assets");
            std::error_code ec;
            fs::create_hard_link(NIMBREL_BINARY, run / "bin" / "nimbrel", ec);
            if (ec) fs::copy_file(NIMBREL_BINARY, run / "bin" / "nimbrel");
            for (const auto& entry : fs::directory_iterator(real))
                if (entry.path().filename() != fs::path(c.file).filename())
                    fs::create_symlink(entry.path(), run / "bin" / "assets" / entry.path().filename());
            std::ofstream(run / "bin" / c.file) << c.content;
            program = (run / "bin" / "nimbrel").string();
        } else {
            std::ofstream(run / "data" / c.file, std::ios::binary) << c.content;
        }
        auto env = quietSanitizer();
        Child game(
            {program, "--headless", "--autopilot", "--frames", "2400", "--data-dir", (run / "data").string()},
            env);
        EXPECT_EQ(game.finish(), 0) << game.transcript();
        // Past the login and the title screen: a game was started and flown.
        EXPECT_NE(game.transcript().find("autopilot: game 1 started"), std::string::npos)
            << game.transcript();
        if (!c.keptAside.empty()) {
            EXPECT_TRUE(fs::exists(run / "data" / c.keptAside));
            EXPECT_NE(game.transcript().find("kept it as"), std::string::npos) << game.transcript();
        }
    }
}

}  // namespace
}  // namespace nimbrel::e2e
