// Whole games as a player plays them: the autopilot flies three games headless against the
// embedded research server, and the server ends up holding exactly the records the game sent.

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

    const auto sent = readJsonLines(dir / "events.jsonl");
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
}

}  // namespace
}  // namespace nimbrel::e2e
