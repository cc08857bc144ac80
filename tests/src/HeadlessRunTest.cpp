// The real program run headless with a script, as researchers and the end-to-end tests use it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/gfx/Bitmap.h"

namespace {

struct RunResult {
    int status = -1;
    std::string output;
};

// `environment` is put before the command ("NAME=value ..."); with `errorOnly` the output is
// the standard error alone.
RunResult run(const std::string& arguments, const std::string& environment = {}, bool errorOnly = false) {
    RunResult r;
    const std::string command = environment + " " + std::string(NIMBREL_BINARY) + " " + arguments +
                                (errorOnly ? " 2>&1 >/dev/null" : " 2>&1");
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 4096> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()))
        r.output += buffer.data();
    const int raw = pclose(pipe.release());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

struct HeadlessRun : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("nimbrel-headless-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path script(const std::string& text) {
        const auto file = dir / "run.script";
        std::ofstream(file) << text;
        return file;
    }
};

TEST_F(HeadlessRun, PlaysAScriptFromLoadingToTheTitleAndTakesItsPictures) {
    const auto s = script(
        "at 2000 screenshot loading\n"
        "at 2500 type rook\n"  // the login dialog: a new player, enrolled by the embedded server
        "at 2600 key enter\n"
        "at 2700 type secret-pw\n"  // the login button is pressed when loading completes
        "at 9500 screenshot title\n"
        "at 10000 key back\n"  // on the title screen: leaves the application
        "at 20000 screenshot never\n");
    const RunResult r = run("--headless --script " + s.string() + " --data-dir " + (dir / "data").string() +
                            " --screenshot-dir " + (dir / "shots").string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("headless run ended at 10.000 s"), std::string::npos) << r.output;
    ASSERT_TRUE(std::filesystem::exists(dir / "shots" / "loading.png"));
    ASSERT_TRUE(std::filesystem::exists(dir / "shots" / "title.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "shots" / "never.png"));
    // The title picture shows the title screen's sky, not the dark loading screen.
    const auto title = engine::Bitmap::load(dir / "shots" / "title.png");
    const auto sky = title.pixel(512, 20);
    EXPECT_GT(sky.b, 150) << int(sky.r) << "," << int(sky.g) << "," << int(sky.b);
    EXPECT_GT(sky.g, 120);
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "ravenHighScore.json"));
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "research.sqlite"));
}

TEST_F(HeadlessRun, ABadScriptLineStopsTheRunWithItsNumber) {
    const auto s = script("at 100 quit\nat 200 fly away\n");
    const RunResult r = run("--headless --script " + s.string() + " --data-dir " + (dir / "data").string());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("run.script:2:"), std::string::npos) << r.output;
}

TEST_F(HeadlessRun, AnUnusableServerAddressIsReportedBeforeAnythingStarts) {
    const RunResult r =
        run("--headless --frames 10 --server ftp://nowhere --data-dir " + (dir / "data").string());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("https://"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the server URL from the command line (--server)"), std::string::npos)
        << r.output;
}

// A key the cipher cannot take stops the program before anything runs, with one line that says
// which setting and where it came from, never the key itself. A server address is given, so
// the built-in server, which refuses such a key too, is not what stops it.
TEST_F(HeadlessRun, AGameKeyOfTheWrongLengthStopsTheStartWithOneLineNamingItsSource) {
    const std::string key = "0123456789abcdef0123456789abcde";  // 31 characters
    const auto settings = dir / "settings.json";
    std::ofstream(settings) << "{\"gameKey\": \"" + key + "\"}";
    const std::string common =
        " --headless --frames 600 --server http://127.0.0.1:9/ --data-dir " + (dir / "data").string();
    const std::string config = "XDG_CONFIG_HOME=" + (dir / "config").string();
    const struct {
        std::string environment, arguments, message;
    } runs[] = {
        {config + " NIMBREL_GAME_KEY=" + key, common,
         "nimbrel: the game key from NIMBREL_GAME_KEY must be 32 characters long (AES-256), not 31\n"},
        {config, "--settings " + settings.string() + common,
         "nimbrel: the game key from the settings file " + settings.string() +
             " must be 32 characters long (AES-256), not 31\n"},
    };
    for (const auto& c : runs) {
        const RunResult r = run(c.arguments, "env -u NIMBREL_GAME_KEY " + c.environment, true);
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_EQ(r.output, c.message);
        EXPECT_EQ(r.output.find(key.substr(0, 8)), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "stopped before the stores were made";
    }
}

}  // namespace
