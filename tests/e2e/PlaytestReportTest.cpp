// The playtest report from hand-made record streams: what ended a game, where the energy went,
// matings and multipliers, time on the ground, and the tutorial's steps and tries.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "src/headless/PlaytestReport.h"

namespace nimbrel {
namespace {

using nlohmann::json;

// One record line: event, level time in seconds, energy percent, and optional extras.
std::string line(int event, double t, double energy, const std::string& data = {},
                 json extra = json::object()) {
    json record = {{"Tutorial", 0}, {"Energy", energy}, {"Speed", 6000}, {"Score", 100}, {"Mate", 0}};
    if (!data.empty()) record["Data"] = data;
    record.update(extra);
    return json{{"seq", 1},       {"answer", "queued"}, {"event", event},
                {"levelTime", t}, {"y", 340},           {"record", record}}
               .dump() +
           "\n";
}

// A game: take off, eat, mate once, a ground hit, then two crashes a second apart empty the bar.
std::string crashedGame() {
    return line(1, 0, 100) + line(19, 1, 100) + line(13, 2, 99, "Type=Level") +
           line(26, 10, 90, "EnergyGain=20") + line(20, 20, 80, "EnergyCost=10") + line(19, 30, 79) +
           line(27, 35, 79) + line(28, 40, 70, "EnergyCost=9|Success=1", {{"Mate", 1}}) +
           line(21, 99, 30, "EnergyCost=30", {{"Mate", 1}}) +
           line(21, 100, 0, "EnergyCost=30", {{"Mate", 1}}) + "{\"seq\":1,\"answer\":\"accepted\"}\n" +
           line(2, 101, 0, "Outcome=Death|Highscore=0", {{"Score", 500}, {"Mate", 1}});
}

// A game that passed the tutorial, needing two tries of the landing step, then starved.
std::string tutorialGame() {
    std::string s = line(1, 0, 100);
    const json tut = {{"Tutorial", 1}};
    for (int step : {1, 2, 3, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 23, 24, 26, 27})
        s += line(11, step, 100, "ID=" + std::to_string(step), tut);
    s += line(12, 28, 100, "ID=27", tut);
    s += line(19, 30, 100) + line(13, 100, 50, "Type=Level") + line(2, 130, 0, "Outcome=Death|Highscore=0");
    return s;
}

TEST(PlaytestReport, TellsHowEachGameWentFromItsRecords) {
    std::istringstream in(crashedGame() + tutorialGame() + line(1, 0, 100));  // the last game never ended
    const PlaytestReport report = PlaytestReport::fromEvents(in, "test");
    ASSERT_EQ(report.games.size(), 2u);

    const GameFigures& crashed = report.games[0];
    EXPECT_DOUBLE_EQ(crashed.lengthS, 100);  // from the take-off
    EXPECT_EQ(crashed.end, "crash");
    EXPECT_TRUE(crashed.crashBurst);
    EXPECT_EQ(crashed.lostToCrashes, 60);
    EXPECT_EQ(crashed.lostToGround, 10);
    EXPECT_EQ(crashed.lostToMating, 9);
    EXPECT_EQ(crashed.gainedByEating, 20);
    EXPECT_EQ(crashed.lostToFlight, 100 + 20 - 60 - 10 - 9);
    EXPECT_EQ(crashed.meals, 1);
    EXPECT_EQ(crashed.matings, 1);
    EXPECT_EQ(crashed.maxMultiplier, 2);
    EXPECT_EQ(crashed.score, 1000);
    EXPECT_DOUBLE_EQ(crashed.groundS, 10);  // landed at 20, took off at 30

    const GameFigures& tutored = report.games[1];
    EXPECT_TRUE(tutored.tutorialPlayed);
    EXPECT_TRUE(tutored.tutorialPassed);
    EXPECT_DOUBLE_EQ(tutored.lengthS, 100);  // the tutorial does not count
    EXPECT_EQ(tutored.end, "hunger");
    EXPECT_FALSE(tutored.crashBurst);

    const json j = report.toJson();
    EXPECT_EQ(j["games"], 2);
    EXPECT_DOUBLE_EQ(j["endedBy"]["crash"], 0.5);
    EXPECT_DOUBLE_EQ(j["endedByCrashBurst"], 0.5);
    EXPECT_DOUBLE_EQ(j["gamesWithMating"], 0.5);
    EXPECT_EQ(j["highestMultiplier"], 2);
    EXPECT_DOUBLE_EQ(j["tutorial"]["passRate"], 1);
    for (const json& step : j["tutorial"]["steps"]) {
        EXPECT_DOUBLE_EQ(step["passRate"], 1) << step.dump();
        EXPECT_EQ(step["triesMedian"], step["step"] == 12 ? 2 : 1) << step.dump();
    }
    EXPECT_NE(report.text().find("2 games"), std::string::npos) << report.text();
}

TEST(PlaytestReport, ACrashLongBeforeTheEndIsNotItsCauseAndBadLinesAreNamed) {
    std::istringstream starved(line(1, 0, 100) + line(19, 1, 100) + line(21, 10, 70, "EnergyCost=30") +
                               line(13, 11, 69, "Type=Level") + line(2, 60, 0, "Outcome=Death|Highscore=0"));
    const auto report = PlaytestReport::fromEvents(starved);
    ASSERT_EQ(report.games.size(), 1u);
    EXPECT_EQ(report.games[0].end, "hunger");
    EXPECT_FALSE(report.games[0].stuck);

    // Stuck in what it hit: only refused touches after the crash, while the contact drains the bar.
    std::istringstream stuck(line(1, 0, 100) + line(19, 1, 100) + line(21, 10, 70, "EnergyCost=30") +
                             line(5, 12, 50) + line(5, 14, 20) + line(2, 16, 0, "Outcome=Death|Highscore=0"));
    const auto trapped = PlaytestReport::fromEvents(stuck);
    EXPECT_EQ(trapped.games.at(0).end, "crash");
    EXPECT_TRUE(trapped.games.at(0).stuck);
    EXPECT_FALSE(trapped.games.at(0).crashBurst);

    // One collision, its contact logged over three frames: one crash, not a burst of two.
    std::istringstream oneCollision(line(1, 0, 100) + line(19, 1, 100) + line(21, 50, 40, "EnergyCost=30") +
                                    line(21, 50.017, 25, "EnergyCost=15") +
                                    line(21, 50.033, 17, "EnergyCost=8") +
                                    line(2, 52, 0, "Outcome=Death|Highscore=0"));
    const auto hit = PlaytestReport::fromEvents(oneCollision);
    EXPECT_EQ(hit.games.at(0).end, "crash");
    EXPECT_FALSE(hit.games.at(0).crashBurst);
    EXPECT_EQ(hit.games.at(0).lostToCrashes, 53);

    std::istringstream quit(line(1, 0, 100) + line(19, 1, 100) + line(2, 5, 90, "Outcome=Quit|Highscore=0"));
    EXPECT_EQ(PlaytestReport::fromEvents(quit).games.at(0).end, "quit");

    std::istringstream broken(line(1, 0, 100) + "{not json\n");
    try {
        PlaytestReport::fromEvents(broken);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
}

TEST(PlaytestReport, ATutorialHandsOverInFlightAndAGivenUpOneCountsOnlyAsATutorial) {
    const json tut = {{"Tutorial", 1}};
    // Passed: the game goes on in flight from the last bubble, with no take-off of its own.
    std::string passed = line(1, 0, 100);
    for (int step = 1; step <= 27; ++step)
        if (step != 4 && step != 7 && step != 10 && step != 13 && step != 19 && step != 22 && step != 25)
            passed += line(11, step, 100, "ID=" + std::to_string(step), tut);
    passed += line(12, 40, 90, "ID=27", tut) + line(13, 41, 88, "Type=Level") +
              line(13, 140, 40, "Type=Level") + line(2, 160, 0, "Outcome=Death|Highscore=0");
    // Given up at the landing step after six tries: left through the pause menu, still in the tutorial.
    std::string givenUp = line(1, 0, 100);
    for (int step : {1, 2, 3, 5, 6, 8, 9, 11, 12})
        givenUp += line(11, step, 100, "ID=" + std::to_string(step), tut);
    for (int retry = 0; retry < 5; ++retry)
        givenUp += line(11, 20 + retry, 100, "ID=13", tut);
    givenUp += line(2, 30, 100, "Outcome=Quit|Highscore=0", tut);
    // The same player's next game, without the tutorial.
    const std::string next = line(1, 0, 100) + line(19, 2, 100) + line(2, 62, 0, "Outcome=Death|Highscore=0");

    std::istringstream in(passed + givenUp + next);
    const PlaytestReport report = PlaytestReport::fromEvents(in);
    ASSERT_EQ(report.games.size(), 3u);
    EXPECT_DOUBLE_EQ(report.games[0].lengthS, 119);  // from the first record after bubble 27
    EXPECT_EQ(report.games[0].end, "hunger");
    EXPECT_DOUBLE_EQ(report.games[1].playedS, 0);
    EXPECT_FALSE(report.games[1].tutorialPassed);

    const json j = report.toJson();
    EXPECT_EQ(j["games"], 2);  // the given-up game was never played past its tutorial
    EXPECT_EQ(j["tutorial"]["played"], 2);
    EXPECT_DOUBLE_EQ(j["tutorial"]["passRate"], 0.5);
    for (const json& step : j["tutorial"]["steps"]) {
        const int n = step["step"];
        if (n == 12) {
            EXPECT_EQ(step["reached"], 2);
            EXPECT_DOUBLE_EQ(step["passRate"], 0.5);
            EXPECT_DOUBLE_EQ(step["triesMedian"], 3.5);  // one try and six
            EXPECT_EQ(step["triesMax"], 6);
        } else if (n < 12) {
            EXPECT_DOUBLE_EQ(step["passRate"], 1) << step.dump();
        } else {
            EXPECT_EQ(step["reached"], 1) << step.dump();
        }
    }
}

TEST(PlaytestReport, QuartilesInterpolateBetweenRanks) {
    const Quartiles q = quartilesOf({4, 1, 3, 2, 5});
    EXPECT_DOUBLE_EQ(q.q1, 2);
    EXPECT_DOUBLE_EQ(q.median, 3);
    EXPECT_DOUBLE_EQ(q.q3, 4);
    EXPECT_DOUBLE_EQ(quartilesOf({1, 2}).median, 1.5);
    EXPECT_DOUBLE_EQ(quartilesOf({}).median, 0);
}

}  // namespace
}  // namespace nimbrel
