// Two whole games in one process, each with its own context (state, tuning, event log, session,
// sounds, dialogs, clocks and random source): ticked in turn, each plays exactly as it does alone.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/app/GameRun.h"

namespace nimbrel {
namespace {

struct TwoGames : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("nimbrel-two-games-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::remove_all(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // One headless game played by the autopilot as a novice, in a data folder of its own, with
    // its events stream in `name`.jsonl.
    LaunchOptions run(const std::string& name, std::uint64_t seed) const {
        LaunchOptions o;
        o.headless = true;
        o.autopilot = true;
        o.autopilotGames = 1;
        o.autopilotSkill = "novice";
        o.seed = seed;
        o.contentDir = NIMBREL_ASSET_DIR;
        o.dataDir = dir / name;
        o.eventsOut = dir / (name + ".jsonl");
        return o;
    }
};

struct Stream {
    std::vector<std::string> records;  // the records handed over, in order
    std::vector<std::string> sorted;   // every line, the server's answers among them, sorted
};

// The server's answers can come a frame earlier or later between two runs of one game.
Stream readStream(const std::filesystem::path& file) {
    Stream s;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"record\"") != std::string::npos) s.records.push_back(line);
        s.sorted.push_back(line);
    }
    std::sort(s.sorted.begin(), s.sorted.end());
    return s;
}

TEST_F(TwoGames, TickedInTurnEachGivesTheEventsStreamItGivesAlone) {
    const std::uint64_t seeds[] = {3, 8};
    std::vector<Stream> alone;
    for (const std::uint64_t seed : seeds) {
        GameRun game(run("alone-" + std::to_string(seed), seed));
        ASSERT_EQ(game.playHeadless(), 0);
    }
    {
        GameRun first(run("together-3", seeds[0]));
        GameRun second(run("together-8", seeds[1]));
        bool firstRuns = true, secondRuns = true;
        while (firstRuns || secondRuns) {
            if (firstRuns) firstRuns = first.stepFrame();
            if (secondRuns) secondRuns = second.stepFrame();
        }
        EXPECT_EQ(first.app().exitStatus(), 0);
        EXPECT_EQ(second.app().exitStatus(), 0);
    }
    for (const std::uint64_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Stream a = readStream(dir / ("alone-" + std::to_string(seed) + ".jsonl"));
        const Stream t = readStream(dir / ("together-" + std::to_string(seed) + ".jsonl"));
        ASSERT_GT(a.records.size(), 100u) << "a whole game makes many records";
        EXPECT_EQ(t.records, a.records);
        EXPECT_EQ(t.sorted, a.sorted);
    }
    // Different seeds, different games: the comparison above could tell them apart.
    EXPECT_NE(readStream(dir / "alone-3.jsonl").records, readStream(dir / "alone-8.jsonl").records);
}

}  // namespace
}  // namespace nimbrel
