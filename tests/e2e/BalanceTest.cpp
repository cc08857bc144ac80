// The balance of the shipped tuning, as the playtest measures it: a few seeded games per skill,
// played headless by the autopilot's human mode (each a new player, tutorial first), must keep
// the playtest report's figures inside the balance targets, widened by a margin for the chance
// of so few games. A change of the tuning or of the rules that makes the game unfair for one
// kind of player fails here.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Games per skill: enough to catch a broken balance, few enough for CI. Novices' games are short
// and vary the most, so they play twice as many.
int gamesOf(const std::string& skill) {
    return skill == "novice" ? 8 : 4;
}

int run(const std::string& arguments, const fs::path& log) {
    const std::string command =
        std::string(NIMBREL_BINARY) + " " + arguments + " > " + log.string() + " 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Plays one game per seed (as tools/playtest does, so a game can be replayed alone; the
// tutorial comes first) and returns
// the report of their records together; empty on failure, with the output kept in `dir`.
json playtest(const fs::path& dir, const std::string& skill) {
    const fs::path all = dir / (skill + ".jsonl");
    std::ofstream merged(all);
    for (int seed = 1; seed <= gamesOf(skill); ++seed) {
        const std::string name = skill + "-" + std::to_string(seed);
        const fs::path events = dir / (name + ".jsonl");
        // A game that outlasts 12 minutes (its tutorial included) is left there and counts with
        // its length so far: long expert games would otherwise take most of the test's time.
        if (run("--playtest 1 --autopilot-skill " + skill + " --seed " + std::to_string(seed) +
                    " --autopilot-minutes 12 --data-dir " + (dir / name).string() + " --events-out " +
                    events.string() + " --playtest-out " + (dir / (name + ".json")).string(),
                dir / (name + ".log")) != 0)
            return {};
        merged << std::ifstream(events).rdbuf();
    }
    merged.close();
    const fs::path out = dir / (skill + ".json");
    if (run("--playtest-report " + all.string() + " --playtest-out " + out.string(),
            dir / (skill + ".log")) != 0)
        return {};
    return json::parse(std::ifstream(out));
}

TEST(Balance, SeededGamesOfEachSkillStayInsideTheTargets) {
    const fs::path dir = fs::temp_directory_path() / ("nimbrel-balance-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The three skills play at once, each game in a program of its own.
    std::map<std::string, std::future<json>> running;
    for (const char* skill : {"novice", "average", "expert"})
        running[skill] = std::async(std::launch::async, playtest, dir, skill);
    std::map<std::string, json> r;
    for (auto& [skill, f] : running) {
        r[skill] = f.get();
        ASSERT_FALSE(r[skill].is_null()) << skill << " playtest failed; its output is in " << dir;
        // A game counts once its tutorial is passed: a novice may give up in it (the pass
        // rates are checked below).
        ASSERT_GE(r[skill]["games"].get<int>(), gamesOf(skill) / 2) << r[skill].dump(2);
    }
    const auto median = [&](const std::string& skill, const char* what) {
        return r[skill][what]["median"].get<double>();
    };
    SCOPED_TRACE(r["novice"].dump() + "\n" + r["average"].dump() + "\n" + r["expert"].dump());

    // Game length: novices at least a minute and a quarter, average players three to six
    // minutes, experts far longer (the bands are widened for so few games, whose lengths spread
    // over minutes; an expert's game is left at 12 minutes).
    EXPECT_GE(median("novice", "lengthS"), 60);
    EXPECT_GE(median("average", "lengthS"), 120);
    EXPECT_LE(median("average", "lengthS"), 600);
    EXPECT_GE(median("expert", "lengthS"), 420);
    // Skill pays: the expert's median score is a multiple of the novice's.
    EXPECT_GE(median("expert", "score"), 2 * median("novice", "score"));
    // A cruising speed at which a crash can be survived and an obstacle climbed over.
    EXPECT_GE(r["average"]["cruisingSpeed"].get<double>(), 4000);
    EXPECT_LE(r["average"]["cruisingSpeed"].get<double>(), 10000);
    // Crashes do not end most games in a burst, and seldom those of players who have learnt to
    // keep off what they hit.
    EXPECT_LE(r["novice"]["endedByCrashBurst"].get<double>(), 0.6);
    EXPECT_LE(r["average"]["endedByCrashBurst"].get<double>(), 0.25);
    EXPECT_LE(r["expert"]["endedByCrashBurst"].get<double>(), 0.25);
    // Good players find mates: the multiplier is a reward experts earn in nearly every game and
    // average players in most.
    EXPECT_GE(r["expert"]["gamesWithMating"].get<double>(), 0.75);
    EXPECT_GE(r["average"]["gamesWithMating"].get<double>(), 0.5);
    // Every player is new and meets the tutorial first: experts pass all of it, the others
    // nearly always, and no step takes a player of any skill more than five tries on median.
    for (const char* skill : {"novice", "average", "expert"}) {
        const json& t = r[skill]["tutorial"];
        EXPECT_EQ(t["played"], gamesOf(skill)) << skill;
        for (const json& step : t["steps"])
            EXPECT_LE(step["triesMedian"].get<double>(), 5) << skill << " " << step.dump();
    }
    EXPECT_DOUBLE_EQ(r["expert"]["tutorial"]["passRate"].get<double>(), 1);
    EXPECT_GE(r["average"]["tutorial"]["passRate"].get<double>(), 0.75);
    EXPECT_GE(r["novice"]["tutorial"]["passRate"].get<double>(), 0.5);
    fs::remove_all(dir);
}

}  // namespace
