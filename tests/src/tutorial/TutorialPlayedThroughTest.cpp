// A new player's first game, played by the real program headless with the shipped tuning: real
// touches at human rates dismiss every bubble and fly, walk and land every attempt of the
// tutorial, and the game then goes on as a normal game.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "CodebookCheck.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Point {
    int x, y;
};

// Where a player touches.
constexpr Point BUBBLE{512, 400};      // anywhere on the bubble
constexpr Point UP{960, 110};          // the ascent button
constexpr Point MIDDLE{960, 330};      // the level button
constexpr Point STALL{60, 300};        // the stall button
constexpr Point WALK_RIGHT{960, 720};  // the right corner button
constexpr Point LOW_BOX{600, 400};     // the sky where the boxes of the wind steps and step 18 stand
constexpr Point HEADWIND_BOX{700, 400};
constexpr Point HIGH_BOX{700, 200};

constexpr int TAP_MS = 80;

// `count` presses of `pressMs` at `point`, the first at `atMs`, one every 1000 / `perSecond` ms.
struct Presses {
    double atMs;
    int count;
    double pressMs;
    Point point;
};

struct Player {
    const char* name;
    double perSecond;
    std::vector<Presses> presses;  // from the first bubble to the last one
};

// Two players: a slow, steady tapper and a quick one. The times follow what each one sees: a
// bubble is dismissed about a second after it appears, an attempt is tapped until the raven is
// in its box.
const std::vector<Player> PLAYERS = {
    {"two taps a second",
     2,
     {
         {12500, 1, TAP_MS, BUBBLE},        // 1: the goal
         {13700, 1, TAP_MS, BUBBLE},        // 2: the energy bar
         {14900, 3, TAP_MS, UP},            // 3: take off and climb into the box
         {16983, 1, TAP_MS, BUBBLE},        // 5: energy in flight
         {18183, 6, TAP_MS, MIDDLE},        // 6: level flight past the tree
         {21817, 1, TAP_MS, BUBBLE},        // 8: the efficiency gauge
         {23817, 1, 2500, MIDDLE},          // 9: a glide into the lower box
         {30117, 1, TAP_MS, BUBBLE},        // 11: gliding saves energy
         {31317, 3, TAP_MS, STALL},         // 12: brake and land in the box
         {34767, 1, TAP_MS, BUBBLE},        // 14: landing on objects
         {35967, 1, 8000, WALK_RIGHT},      // 15: walk past the bush to the food
         {44467, 1, TAP_MS, BUBBLE},        // 16: stand still and eat
         {52400, 1, TAP_MS, BUBBLE},        // 17: foods differ
         {53600, 8, TAP_MS, LOW_BOX},       // 18: take off by tapping the sky at the box
         {58083, 1, TAP_MS, BUBBLE},        // 20: the wind gauge
         {59283, 1, TAP_MS, MIDDLE},        // 21: into the headwind ...
         {59783, 6, TAP_MS, HEADWIND_BOX},  //     ... tapping the sky at the box
         {62000, 1, TAP_MS, BUBBLE},        // 23: the tailwind
         {63200, 6, TAP_MS, HIGH_BOX},      // 24: climb over the billboard into the box
         {65867, 1, TAP_MS, BUBBLE},        // 26: what else is out there
         {67067, 1, TAP_MS, BUBBLE},        // 27: the end of the tutorial
     }},
    {"four taps a second",
     4,
     {
         {12500, 1, TAP_MS, BUBBLE},   {13700, 1, TAP_MS, BUBBLE},       {14900, 3, TAP_MS, UP},
         {16983, 1, TAP_MS, BUBBLE},   {18683, 10, TAP_MS, MIDDLE},      {22317, 1, TAP_MS, BUBBLE},
         {24317, 1, 2500, MIDDLE},     {30617, 1, TAP_MS, BUBBLE},       {31817, 5, TAP_MS, STALL},
         {36567, 1, TAP_MS, BUBBLE},   {37767, 1, 8000, WALK_RIGHT},     {46267, 1, TAP_MS, BUBBLE},
         {54200, 1, TAP_MS, BUBBLE},   {55400, 12, TAP_MS, LOW_BOX},     {59883, 1, TAP_MS, BUBBLE},
         {61083, 1, TAP_MS, MIDDLE},   {61583, 5, TAP_MS, HEADWIND_BOX}, {63800, 1, TAP_MS, BUBBLE},
         {65000, 8, TAP_MS, HIGH_BOX}, {67667, 1, TAP_MS, BUBBLE},       {68867, 1, TAP_MS, BUBBLE},
     }},
};

// After the tutorial: a few seconds of the normal game, flapping level.
constexpr double NORMAL_GAME_FROM_MS = 76000, QUIT_MS = 80000;

std::string scriptFor(const Player& player) {
    std::ostringstream s;
    // The login dialog (the embedded server enrols a new player), then Play on the title screen.
    s << "at 8300 type robin\nat 8400 key tab\nat 8500 type feathers\nat 8600 key enter\n"
         "at 11000 touch began 740 510\nat 11100 touch ended 740 510\n";
    const auto press = [&s](double at, double ms, Point p) {
        s << "at " << at << " touch began " << p.x << ' ' << p.y << '\n';
        s << "at " << at + ms << " touch ended " << p.x << ' ' << p.y << '\n';
    };
    for (const Presses& p : player.presses)
        for (int i = 0; i < p.count; ++i)
            press(p.atMs + i * 1000 / player.perSecond, p.pressMs, p.point);
    for (double at = NORMAL_GAME_FROM_MS; at < QUIT_MS; at += 400)
        press(at, TAP_MS, MIDDLE);
    s << "at " << QUIT_MS << " quit\n";
    return s.str();
}

int runProgram(const std::string& arguments, std::string& output) {
    const std::string command = std::string(NIMBREL_BINARY) + " " + arguments + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 4096> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()))
        output += buffer.data();
    const int raw = pclose(pipe.release());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

constexpr int BUBBLE_SHOW = 11, BUBBLE_HIDE = 12, FLAP = 13, SUCCESS = 35, FAILURE = 36;

std::string dataOf(const json& line) {
    const auto& r = line.at("record");
    return r.contains("Data") ? r.at("Data").get<std::string>() : "";
}

TEST(TutorialPlayedThrough, HumanTapsPassEveryAttemptAndTheGameGoesOnAsANormalGame) {
    for (const Player& player : PLAYERS) {
        SCOPED_TRACE(player.name);
        const fs::path dir =
            fs::temp_directory_path() / ("nimbrel-tutorial-played-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "run.script") << scriptFor(player);
        std::string output;
        const int status =
            runProgram("--headless --script " + (dir / "run.script").string() + " --data-dir " +
                           (dir / "data").string() + " --events-out " + (dir / "events.jsonl").string(),
                       output);
        ASSERT_EQ(status, 0) << output;

        // The records the game handed over (the stream's answer lines are left out).
        std::vector<json> records;
        std::ifstream in(dir / "events.jsonl");
        for (std::string line; std::getline(in, line);)
            if (auto row = json::parse(line); row.contains("event")) records.push_back(std::move(row));
        EXPECT_TRUE(nimbrel::testing_codebook::describedByCodebook(records));

        // Every bubble once, in order, except the retry advice: no attempt failed.
        std::vector<std::string> shown, afterSuccess;
        std::size_t lastHide = records.size();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const int event = records[i].at("event");
            EXPECT_NE(event, FAILURE) << records[i].dump();
            if (event == BUBBLE_SHOW) shown.push_back(dataOf(records[i]));
            if (event == SUCCESS && i + 1 < records.size()) afterSuccess.push_back(dataOf(records[i + 1]));
            if (event == BUBBLE_HIDE && dataOf(records[i]) == "ID=27") lastHide = i;
        }
        std::vector<std::string> firstTries;
        for (int n = 1; n <= 27; ++n)
            if (n != 4 && n != 7 && n != 10 && n != 13 && n != 19 && n != 22 && n != 25)
                firstTries.push_back("ID=" + std::to_string(n));
        EXPECT_EQ(shown, firstTries);
        EXPECT_EQ(afterSuccess, (std::vector<std::string>{"ID=5", "ID=8", "ID=11", "ID=14", "ID=16", "ID=17",
                                                          "ID=20", "ID=23", "ID=26"}));

        // Tutorial records up to the last bubble, normal ones after it, and the normal game flies on.
        ASSERT_LT(lastHide, records.size()) << "the last bubble was never dismissed";
        for (std::size_t i = 0; i <= lastHide; ++i)
            EXPECT_EQ(records[i].at("record").at("Tutorial"), 1) << records[i].dump();
        int normalFlaps = 0;
        for (std::size_t i = lastHide + 1; i < records.size(); ++i) {
            EXPECT_EQ(records[i].at("record").at("Tutorial"), 0) << records[i].dump();
            if (records[i].at("event") == FLAP) ++normalFlaps;
        }
        EXPECT_GE(normalFlaps, 5);
        const json settings = json::parse(std::ifstream(dir / "data" / "ravenHighScore.json"));
        EXPECT_EQ(settings.at("isTutOn"), false);
        fs::remove_all(dir);
    }
}

}  // namespace
