#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "src/DeploymentSettings.h"

namespace nimbrel {
namespace {

struct SettingsFile : ::testing::Test {
    std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("nimbrel-deploy-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         ".json");
    void write(const std::string& text) { std::ofstream(file) << text; }
    void TearDown() override { std::filesystem::remove(file); }
};

TEST_F(SettingsFile, EachLayerOverridesTheOneBefore) {
    DeploymentSettings d;
    EXPECT_EQ(d.gameId, 18);
    EXPECT_EQ(d.gameKey, "3b7e19c5f0d2a86e4c17b9d03f5a2e68");
    EXPECT_EQ(d.platform, "Android");
    EXPECT_TRUE(d.serverUrl.empty());

    write(R"({"gameId": 7, "platform": "Linux", "serverUrl": "https://study.example.org/"})");
    d.applyFile(file);
    EXPECT_EQ(d.gameId, 7);
    EXPECT_EQ(d.platform, "Linux");
    EXPECT_EQ(d.gameKey, "3b7e19c5f0d2a86e4c17b9d03f5a2e68");  // not in the file: kept

    const std::map<std::string, std::string> environment = {{"NIMBREL_GAME_ID", "9"},
                                                            {"NIMBREL_SERVER_URL", "http://127.0.0.1:8080/"}};
    d.applyEnvironment([&](const char* name) -> std::optional<std::string> {
        const auto it = environment.find(name);
        return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    EXPECT_EQ(d.gameId, 9);
    EXPECT_EQ(d.serverUrl, "http://127.0.0.1:8080/");
    EXPECT_EQ(d.platform, "Linux");
    EXPECT_NO_THROW(d.validate());
}

TEST_F(SettingsFile, BadSettingsAreRejectedWithTheReason) {
    const std::pair<const char*, const char*> files[] = {
        {"{not json", "not valid JSON"},      {"[1]", "one object"},
        {R"({"gameId": "18"})", "gameId"},    {R"({"gameId": -3})", "gameId"},
        {R"({"serverUrl": 5})", "serverUrl"}, {R"({"gamekey": "x"})", "unknown setting"},
    };
    for (const auto& [text, reason] : files) {
        write(text);
        DeploymentSettings d;
        try {
            d.applyFile(file);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
    DeploymentSettings d;
    EXPECT_THROW(d.applyEnvironment([](const char* n) -> std::optional<std::string> {
        return std::string(n) == "NIMBREL_GAME_ID" ? std::optional<std::string>("abc") : std::nullopt;
    }),
                 std::runtime_error);
    d.serverUrl = "ftp://example.org/";
    EXPECT_THROW(d.validate(), std::invalid_argument);
    EXPECT_THROW(d.applyFile(file.string() + ".missing"), std::runtime_error);
}

}  // namespace
}  // namespace nimbrel
