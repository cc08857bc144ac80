// Whole games as a player plays them: the autopilot flies three games headless against the
// embedded research server, and the server ends up holding exactly the records the game sent.

#include "CodebookCheck.h"
#include "E2eSupport.h"
#include "src/GameConstants.h"

namespace nimbrel::e2e {
namespace {

using GC = GameConstants;

using EndToEnd = E2eTest;

TEST_F(EndToEnd, ThreeAutopilotGamesReachTheEmbeddedServerInOrderExactlyOnce) {
    Child game(autopilotRun({"--autopilot-games", "3"}), quietSanitizer());
    const int status = game.finish();
    ASSERT_EQ(status, 0) << game.transcript();
    const std::string& out = game.transcript();
    for (int n = 1; n <= 3; ++n)
        EXPECT_NE(out.find("autopilot: game " + std::to_string(n) + " over"), std::string::npos) << out;
    EXPECT_NE(out.find("autopilot: done: 3 games"), std::string::npos) << out;

    const EventsStreamFile events(dir / "events.jsonl");
    const auto sent = events.all();
    EXPECT_EQ(events.taken().size(), sent.size()) << "every record was answered by the server";
    // Each game was played: it started, took off, flapped and ended.
    int starts = 0, ends = 0, takeOffs = 0, flaps = 0;
    for (const json& e : sent) {
        const auto id = e["event"].get<std::uint32_t>();
        starts += id == GC::EVENT_LEVEL_START;
        ends += id == GC::EVENT_LEVEL_END;
        takeOffs += id == GC::EVENT_TAKE_OFF;
        flaps += id == GC::EVENT_FLAP;
    }
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(ends, 3);
    EXPECT_GE(takeOffs, 3);
    EXPECT_GT(flaps, 30);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front()["event"], GC::EVENT_LEVEL_START);
    EXPECT_EQ(sent.back()["event"], GC::EVENT_LEVEL_END);

    EXPECT_TRUE(sameRecords(sent, exportedEvents(dir / "data" / "research.sqlite")));
    EXPECT_TRUE(testing_codebook::describedByCodebook(sent));
}

// The game goes to the background in the middle of a flight and comes back: the autopilot
// presses play on the pause panel and flies the game to its end.
TEST_F(EndToEnd, AfterABackgroundPauseTheAutopilotPlaysOn) {
    std::ofstream(dir / "run.script") << "at 30000 app deactivate\n"
                                         "at 31000 app activate\n"
                                         "at 900000 quit\n";
    Child game(
        autopilotRun(shortGames({"--autopilot-games", "1", "--script", (dir / "run.script").string()})),
        quietSanitizer());
    ASSERT_EQ(game.finish(kShortGamesSeconds), 0) << game.transcript();
    EXPECT_NE(game.transcript().find("autopilot: done: 1 games"), std::string::npos) << game.transcript();
    std::vector<std::uint32_t> events;
    const auto sent = EventsStreamFile(dir / "events.jsonl").taken();
    for (const json& e : sent)
        events.push_back(e["event"].get<std::uint32_t>());
    EXPECT_EQ(std::count(events.begin(), events.end(), GC::EVENT_LEVEL_START), 1);
    const auto pause = std::find(events.begin(), events.end(), GC::EVENT_PAUSE);
    ASSERT_NE(pause, events.end());
    const auto resume = std::find(pause, events.end(), GC::EVENT_RESUME);
    ASSERT_NE(resume, events.end());
    // Flown on after the pause, and ended by the fall, not by leaving.
    EXPECT_NE(std::find(resume, events.end(), GC::EVENT_FLAP), events.end());
    EXPECT_EQ(events.back(), GC::EVENT_LEVEL_END);
    EXPECT_NE(sent.back()["record"].dump().find("Outcome=Death"), std::string::npos);
}

}  // namespace
}  // namespace nimbrel::e2e
