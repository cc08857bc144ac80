#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "src/Data.h"
#include "src/PlayerSettings.h"

namespace nimbrel {
namespace {

struct SettingsFixture : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("nimbrel-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    void SetUp() override {
        std::filesystem::remove_all(dir);
        Data::reset();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        Data::reset();
    }
};

TEST_F(SettingsFixture, FirstRunTurnsEverythingOnAndWritesAllFourKeys) {
    Data::isMusicOn = false;
    engine::LocalStore store(dir, std::string(PlayerSettings::STORE_NAME));
    EXPECT_TRUE(PlayerSettings(store).load());
    EXPECT_TRUE(Data::isMusicOn && Data::isSFXOn && Data::isTutOn);
    EXPECT_EQ(Data::currentHighScore, 0);
    engine::LocalStore onDisk(dir, "ravenHighScore");
    EXPECT_EQ(onDisk.getBool("isMusicOn"), true);
    EXPECT_EQ(onDisk.getBool("isSFXOn"), true);
    EXPECT_EQ(onDisk.getBool("isTutOn"), true);
    EXPECT_EQ(onDisk.getNumber("bestScore"), 0.0);
}

TEST_F(SettingsFixture, AChangedSettingSurvivesARestart) {
    {
        engine::LocalStore store(dir, "ravenHighScore");
        PlayerSettings settings(store);
        settings.load();
        settings.setMusicOn(false);
        settings.setTutOn(false);
    }
    Data::reset();
    engine::LocalStore store(dir, "ravenHighScore");
    EXPECT_FALSE(PlayerSettings(store).load());
    EXPECT_FALSE(Data::isMusicOn);
    EXPECT_TRUE(Data::isSFXOn);
    EXPECT_FALSE(Data::isTutOn);
    // A later run does not touch the score to beat.
    EXPECT_TRUE(std::isnan(Data::currentHighScore));
}

TEST_F(SettingsFixture, ResetWritesTheTextZeroAndTurnsAllOn) {
    engine::LocalStore store(dir, "ravenHighScore");
    PlayerSettings settings(store);
    settings.load();
    settings.setSFXOn(false);
    settings.resetAll();
    EXPECT_TRUE(Data::isSFXOn);
    engine::LocalStore onDisk(dir, "ravenHighScore");
    EXPECT_EQ(onDisk.getString("bestScore"), "0");
    EXPECT_EQ(onDisk.getBool("isSFXOn"), true);
}

TEST(DataDefaults, HoldWhatTheGameExpectsBeforeTheTuningFileIsRead) {
    Data::reset();
    EXPECT_EQ(Data::maxEnergy, 20000);
    EXPECT_EQ(Data::parallax, (Data::List{"0.2", "0.7", "0.7", "1"}));
    EXPECT_EQ(Data::layer3Weights.size(), 5u);
    EXPECT_TRUE(std::isnan(Data::gravity));
    EXPECT_TRUE(Data::obstacleWeights.empty());
    EXPECT_EQ(Data::gameState, GameConstants::IDLE);
    EXPECT_EQ(Data::currentScreen, GameConstants::TITLE_SCREEN);
    EXPECT_EQ(Data::loaderPercentage, 10);
    Data::maxEnergy = 10000;
    Data::gravity = 3;
    Data::reset();
    EXPECT_EQ(Data::maxEnergy, 20000);
    EXPECT_TRUE(std::isnan(Data::gravity));
}

TEST(GameConstants, InputTypeNames) {
    const std::pair<const char*, std::string_view> cases[] = {
        {"1", "Stall"}, {"2", "Ascent"}, {"3", "Level"}, {"4", "Descent"},
        {"5", "Left"},  {"6", "Right"},  {"7", "Level"}, {"", "Level"}};
    for (const auto& [id, name] : cases)
        EXPECT_EQ(GameConstants::inputTypeName(id), name) << id;
}

}  // namespace
}  // namespace nimbrel
