// The real game in a real window: on a virtual X display, the login dialog is typed into and
// submitted with real key presses and a mouse click, then the title screen's Play button is
// clicked and a tap on the ascent control takes the raven off (the player has turned the tutorial
// off, so the game waits for that first take-off). Screenshots of the whole display are checked by their
// pixels and kept in window-shots/ of the build folder for a person to look at. A game recorded
// with --record in the window plays back headless from its journal to the same records.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "XSession.h"
#include "engine/gfx/Bitmap.h"

namespace window_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1024, kHeight = 768;  // the window's size: it fills the display

// How much of a region's pixels satisfy a test, 0..1.
double share(const engine::Bitmap& b, int x0, int y0, int x1, int y1,
             const std::function<bool(engine::Rgba8)>& test) {
    int hits = 0, all = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            ++all;
            hits += test(b.pixel(x, y));
        }
    return all ? double(hits) / all : 0;
}

// Mean absolute difference of two same-sized pictures, per channel, 0..255.
double difference(const engine::Bitmap& a, const engine::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 255;
    double sum = 0;
    long n = 0;
    for (int y = 0; y < a.height(); y += 3)
        for (int x = 0; x < a.width(); x += 3) {
            const auto p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            n += 3;
        }
    return n ? sum / n : 0;
}

bool dark(engine::Rgba8 p) {
    return p.r < 60 && p.g < 60 && p.b < 60;
}
bool cream(engine::Rgba8 p) {
    return p.r > 230 && p.g > 222 && p.b > 205 && p.r >= p.b;
}
bool green(engine::Rgba8 p) {
    return p.g > p.r + 40 && p.g > p.b + 20;
}
bool skyBlue(engine::Rgba8 p) {
    return p.b > 200 && p.g > 140 && p.b > p.r + 60;
}
bool orange(engine::Rgba8 p) {
    return p.r > 200 && p.g > 70 && p.g < 170 && p.b < 100;
}
bool slate(engine::Rgba8 p) {
    return p.r > 30 && p.r < 100 && p.g > 55 && p.g < 115 && p.b > 80 && p.b < 130;
}
bool red(engine::Rgba8 p) {
    return p.r > 200 && p.g < 130 && p.b < 100;
}

// What each screen looks like, in display pixels (the window fills the display).
// The login dialog: a cream card with a green login button on the dimmed, near-black screen.
bool showsLoginDialog(const engine::Bitmap& b) {
    return share(b, 0, 0, kWidth, 100, dark) > 0.9 && share(b, 200, 150, 820, 250, cream) > 0.5 &&
           share(b, 400, 500, 620, 540, green) > 0.3;
}
// The title screen: blue sky across the top and the orange Play button.
bool showsTitle(const engine::Bitmap& b) {
    return share(b, 400, 0, kWidth, 30, skyBlue) > 0.8 && share(b, 670, 500, 880, 525, orange) > 0.4;
}
// The gameplay screen: the slate score panel at the top with the energy bar, red at its empty end
// and green at its full end.
bool showsGameplay(const engine::Bitmap& b) {
    return share(b, 250, 2, 700, 20, slate) > 0.6 && share(b, 312, 56, 340, 61, red) > 0.5 &&
           share(b, 630, 56, 660, 61, green) > 0.5;
}

// How much a region changed from one picture to the next: mean absolute difference per channel.
double change(const engine::Bitmap& a, const engine::Bitmap& b, int x0, int y0, int x1, int y1) {
    double sum = 0;
    long n = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            const auto p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            n += 3;
        }
    return n ? sum / n : 0;
}
// The play area between the side controls, and the score text of the panel.
double playfieldChange(const engine::Bitmap& a, const engine::Bitmap& b) {
    return change(a, b, 150, 100, 880, 640);
}
double scoreChange(const engine::Bitmap& a, const engine::Bitmap& b) {
    return change(a, b, 320, 22, 420, 44);
}

class GameWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        xvfb_ = findProgram("Xvfb");
        if (!xvfb_)
            GTEST_SKIP() << "no X server binary (Xvfb) on PATH: install the xvfb package to run this test";
        for (const char* tool : {"xdotool", "import"})
            ASSERT_TRUE(findProgram(tool)) << tool << " is missing: scripts/install-deps installs it";
        dir_ = std::filesystem::temp_directory_path() / ("nimbrel-window-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "home");
        std::filesystem::create_directories(kShots);
        x_.emplace(*xvfb_, kWidth, kHeight, dir_ / "xvfb.log");
    }
    void TearDown() override {
        game_.reset();
        x_.reset();
        if (!HasFailure()) std::filesystem::remove_all(dir_);
    }

    // A player who has turned the tutorial off: the settings store says so before the start.
    void makePlayer(const std::filesystem::path& data) {
        std::filesystem::create_directories(data);
        std::ofstream(data / "ravenHighScore.json")
            << R"({"bestScore": 0, "isMusicOn": false, "isSFXOn": false, "isTutOn": false})";
    }
    void startGame(const std::vector<std::string>& extra = {}) {
        makePlayer(dir_ / "data");
        std::vector<std::string> argv{NIMBREL_BINARY, "--data-dir", (dir_ / "data").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        game_.emplace(argv, gameEnvironment(), dir_ / "game.log");
    }
    std::map<std::string, std::string> gameEnvironment() const {
        const auto home = (dir_ / "home").string();
        return x_->environment({{"HOME", home},
                                {"XDG_CONFIG_HOME", home + "/config"},
                                {"XDG_DATA_HOME", home + "/data"},
                                {"XDG_RUNTIME_DIR", home},
                                {"SDL_AUDIODRIVER", "dummy"},
                                // The X client libraries SDL loads at run time and unloads at
                                // exit, and D-Bus, keep allocations that leak checking reports
                                // from modules no suppression can name; the headless tests
                                // check our own code for leaks.
                                {"ASAN_OPTIONS", "detect_leaks=0"}});
    }

    // A picture of the whole display, saved as window-shots/<name>.png.
    engine::Bitmap shot(const std::string& name) {
        const auto file = kShots / (name + ".png");
        const auto r = x_->run({"import", "-window", "root", file.string()});
        if (r.status != 0) throw std::runtime_error("import failed for " + name);
        return engine::Bitmap::load(file);
    }

    // Takes pictures until one satisfies `ready`, for at most `patience`; the last is kept.
    engine::Bitmap waitFor(const std::string& name, std::chrono::seconds patience,
                           const std::function<bool(const engine::Bitmap&)>& ready) {
        const auto until = Clock::now() + patience;
        for (;;) {
            if (!game_->running()) throw std::runtime_error("the game ended early; see " + log());
            engine::Bitmap b = shot(name);
            if (ready(b)) return b;
            if (Clock::now() > until) {
                ADD_FAILURE() << "the picture " << name << " never showed what was awaited; see " << log();
                return b;
            }
            std::this_thread::sleep_for(250ms);
        }
    }

    void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_EQ(x_->run(argv).status, 0) << "xdotool " << args.front();
    }
    void click(int x, int y) {
        xdotool({"mousemove", std::to_string(x), std::to_string(y)});
        std::this_thread::sleep_for(100ms);
        xdotool({"click", "1"});
    }
    std::string log() const { return (dir_ / "game.log").string(); }

    const std::filesystem::path kShots = NIMBREL_SHOT_DIR;
    std::optional<std::filesystem::path> xvfb_;
    std::filesystem::path dir_;
    std::optional<XSession> x_;
    std::optional<Child> game_;
};

TEST_F(GameWindow, LogsInThroughTheDialogAndTakesOff) {
    startGame();

    // A first start: the dialog waits with empty fields and the focus on the user name.
    const auto dialog = waitFor("1-login-dialog", 90s, showsLoginDialog);
    ASSERT_TRUE(showsLoginDialog(dialog));
    const auto typedText = [](engine::Rgba8 p) { return p.r < 120 && p.g < 120 && p.b < 140; };
    EXPECT_LT(share(dialog, 330, 270, 740, 305, typedText), 0.01) << "the user-name field is not empty";

    // Real key presses: the name, Enter to move to the password field, the password.
    xdotool({"type", "--delay", "40", "rook"});
    xdotool({"key", "Return"});
    xdotool({"type", "--delay", "40", "secret-pw"});
    const auto typed = waitFor("2-login-typed", 10s, [&](const engine::Bitmap& b) {
        return share(b, 330, 270, 740, 305, typedText) > 0.01 &&
               share(b, 330, 362, 740, 398, typedText) > 0.01;
    });
    EXPECT_TRUE(showsLoginDialog(typed)) << "typing changed more than the two fields";

    // A real click on the login button logs in (the embedded server enrols the new name).
    click(512, 518);
    const auto title = waitFor("3-title", 60s, showsTitle);
    ASSERT_TRUE(showsTitle(title));
    EXPECT_GT(difference(title, dialog), 40);

    click(775, 513);  // Play
    const auto game = waitFor("4-game", 30s, showsGameplay);
    ASSERT_TRUE(showsGameplay(game));
    EXPECT_GT(difference(game, title), 30);

    // With the tutorial off the game waits, perched, for its first take-off: a tap on the ascent
    // control.
    click(955, 110);
    std::this_thread::sleep_for(1s);
    const auto flight = shot("5-in-flight");
    EXPECT_TRUE(showsGameplay(flight));
    std::this_thread::sleep_for(700ms);
    const auto later = shot("6-in-flight-later");
    EXPECT_TRUE(showsGameplay(later));
    // The take-off clears the waiting texts and buttons, the score starts to count the distance
    // flown, and the picture keeps changing.
    EXPECT_GT(playfieldChange(game, flight), 3);
    EXPECT_GT(scoreChange(game, later), 5);
    EXPECT_GT(playfieldChange(flight, later), 0.3);

    // Asked to stop, the game ends cleanly, having remembered the name typed into the dialog.
    ASSERT_TRUE(game_->stop(20s)) << "the game did not end when asked";
    EXPECT_EQ(game_->exitStatus(), 0) << "see " << log();
    std::ifstream loginStore(dir_ / "data" / "LMDialogsAPI_2F93633BE6C5.json");
    const std::string stored{std::istreambuf_iterator<char>(loginStore), std::istreambuf_iterator<char>()};
    EXPECT_NE(stored.find("\"rook\""), std::string::npos) << stored;
}

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A game played in the window with --record, by real mouse and keyboard input, plays back headless
// from its journal with the same seed and hands the research server the very same records.
TEST_F(GameWindow, ARecordedGamePlaysBackHeadlessIdentically) {
    const auto journal = dir_ / "journal.script";
    startGame({"--record", journal.string(), "--seed", "41", "--events-out", (dir_ / "live.jsonl").string()});
    ASSERT_TRUE(showsLoginDialog(waitFor("r1-login-dialog", 90s, showsLoginDialog)));
    xdotool({"type", "--delay", "40", "rook"});
    xdotool({"key", "Return"});
    xdotool({"type", "--delay", "40", "secret-pw"});
    std::this_thread::sleep_for(500ms);
    click(512, 518);
    ASSERT_TRUE(showsTitle(waitFor("r2-title", 60s, showsTitle)));
    click(775, 513);  // Play
    ASSERT_TRUE(showsGameplay(waitFor("r3-game", 30s, showsGameplay)));
    click(955, 110);  // take off
    std::this_thread::sleep_for(1500ms);
    click(955, 110);  // climb
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(game_->stop(60s)) << "the game did not end when asked";
    ASSERT_EQ(game_->exitStatus(), 0) << "see " << log();

    const std::string script = contentOf(journal);
    EXPECT_NE(script.find("--seed 41"), std::string::npos) << "the journal names its seed";
    // What was typed, in order, however the keys fell into frames.
    std::string typed;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
        if (const auto at = line.find(" type "); at != std::string::npos) typed += line.substr(at + 6);
    EXPECT_NE(typed.find("rook"), std::string::npos) << script;
    EXPECT_NE(script.find(" touch began "), std::string::npos) << script;
    const std::string live = contentOf(dir_ / "live.jsonl");
    // Flying made records beyond those of the game's start.
    ASSERT_GT(std::count(live.begin(), live.end(), '\n'), 3) << live;

    // The playback: a fresh player as before, no window, the journal and the seed.
    makePlayer(dir_ / "replay-data");
    Child replay({NIMBREL_BINARY, "--headless", "--script", journal.string(), "--seed", "41", "--data-dir",
                  (dir_ / "replay-data").string(), "--events-out", (dir_ / "replay.jsonl").string()},
                 gameEnvironment(), dir_ / "replay.log");
    const auto until = Clock::now() + 300s;
    while (replay.running() && Clock::now() < until)
        std::this_thread::sleep_for(200ms);
    ASSERT_FALSE(replay.running()) << "the playback did not end; see " << (dir_ / "replay.log");
    ASSERT_EQ(replay.exitStatus(), 0) << "see " << (dir_ / "replay.log");
    // The records, in order, are the same. When the server's answer to one record arrives, next
    // to the records made in the same frame, depends on the network, and so does whether a record
    // made in the very last frame was answered before the run ended ("unsent"): the answers are
    // compared as sets, leaving out the records either run ended without an answer to.
    struct Events {
        std::vector<std::string> records;  // the lines of the records made, in order
        std::set<std::string> accepted, unsent;
    };
    const auto split = [](const std::string& text) {
        Events e;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const bool answer = line.find("\"event\"") == std::string::npos;
            const auto at = line.find("\"seq\"");
            const auto seq = at == std::string::npos ? line : line.substr(at);
            if (answer && line.find("\"answer\":\"accepted\"") != std::string::npos)
                e.accepted.insert(seq);
            else if (answer && line.find("\"answer\":\"unsent\"") != std::string::npos)
                e.unsent.insert(seq);
            else
                e.records.push_back(line);
        }
        return e;
    };
    const Events liveEvents = split(live), replayEvents = split(contentOf(dir_ / "replay.jsonl"));
    EXPECT_EQ(replayEvents.records, liveEvents.records);
    const auto answered = [&](const Events& e) {
        std::set<std::string> out;
        for (const auto& seq : e.accepted)
            if (!liveEvents.unsent.count(seq) && !replayEvents.unsent.count(seq)) out.insert(seq);
        return out;
    };
    EXPECT_EQ(answered(replayEvents), answered(liveEvents));
    const std::set<std::string> liveAccepted = answered(liveEvents);
    EXPECT_FALSE(liveAccepted.empty());
}

}  // namespace
}  // namespace window_test
