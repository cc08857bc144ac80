/*
 * Checks how the player's switches and best score pass between the game's Data and a store on
 * disk, and what Data and the input names give by default. The fixture tests change settings
 * through PlayerSettings and open another LocalStore on the same folder to see what was really
 * written. What load() does depends on earlier contents, so the folder is emptied around each
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "src/Data.h"
#include "src/PlayerSettings.h"

namespace nimbrel {
namespace {

struct SettingsFixture : ::testing::Test {
    Data game;
    Data& data() { return game; }
    // The running test's name is part of the path, so the tests of this fixture do not share a
    // store.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("nimbrel-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    void SetUp() override { std::filesystem::remove_all(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SettingsFixture, FirstRunTurnsEverythingOnAndWritesAllFourKeys) {
    // Turned off first, so the true expected below has to come from load().
    data().isMusicOn = false;
    engine::LocalStore store(dir, std::string(PlayerSettings::STORE_NAME));
    EXPECT_TRUE(PlayerSettings(store, data()).load());
    EXPECT_TRUE(data().isMusicOn && data().isSFXOn && data().isTutOn);
    EXPECT_EQ(data().currentHighScore, 0);
    // The name is spelled out instead of taken from STORE_NAME, so a changed constant fails here.
    engine::LocalStore onDisk(dir, "ravenHighScore");
    EXPECT_EQ(onDisk.getBool("isMusicOn"), true);
    EXPECT_EQ(onDisk.getBool("isSFXOn"), true);
    EXPECT_EQ(onDisk.getBool("isTutOn"), true);
    EXPECT_EQ(onDisk.getNumber("bestScore"), 0.0);
}

TEST_F(SettingsFixture, AChangedSettingSurvivesARestart) {
    {
        engine::LocalStore store(dir, "ravenHighScore");
        PlayerSettings settings(store, data());
        settings.load();
        settings.setMusicOn(false);
        settings.setTutOn(false);
    }
    // Wipes the values in memory, so the two switches expected off below must come back from disk.
    // The store is no longer new, hence load() returns false.
    data().reset();
    engine::LocalStore store(dir, "ravenHighScore");
    EXPECT_FALSE(PlayerSettings(store, data()).load());
    EXPECT_FALSE(data().isMusicOn);
    EXPECT_TRUE(data().isSFXOn);
    EXPECT_FALSE(data().isTutOn);
    // A later run does not touch the score to beat.
    EXPECT_TRUE(std::isnan(data().currentHighScore));
}

TEST_F(SettingsFixture, ResetWritesTheTextZeroAndTurnsAllOn) {
    engine::LocalStore store(dir, "ravenHighScore");
    PlayerSettings settings(store, data());
    settings.load();
    settings.setSFXOn(false);
    settings.resetAll();
    EXPECT_TRUE(data().isSFXOn);
    engine::LocalStore onDisk(dir, "ravenHighScore");
    EXPECT_EQ(onDisk.getString("bestScore"), "0");
    EXPECT_EQ(onDisk.getBool("isSFXOn"), true);
}

TEST(DataDefaults, HoldWhatTheGameExpectsBeforeTheTuningFileIsRead) {
    Data data;
    EXPECT_EQ(data.maxEnergy, 20000);
    EXPECT_EQ(data.parallax, (Data::List{"0.2", "0.7", "0.7", "1"}));
    EXPECT_EQ(data.layer3Weights.size(), 5u);
    // NaN is unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(data.gravity));
    EXPECT_TRUE(data.obstacleWeights.empty());
    EXPECT_EQ(data.gameState, GameConstants::IDLE);
    EXPECT_EQ(data.currentScreen, GameConstants::TITLE_SCREEN);
    EXPECT_EQ(data.loaderPercentage, 10);
    EXPECT_EQ(data.billboardCount, 0);
    data.maxEnergy = 10000;
    data.gravity = 3;
    data.parallax.clear();
    data.billboardCount = 4;
    data.reset();
    EXPECT_EQ(data.maxEnergy, 20000);
    EXPECT_TRUE(std::isnan(data.gravity));
    EXPECT_EQ(data.parallax, (Data::List{"0.2", "0.7", "0.7", "1"}));
    EXPECT_EQ(data.billboardCount, 0);
}

TEST(GameConstants, InputTypeNames) {
    // "7" and the empty id stand for ids without a name of their own: they fall back to "Level",
    // which is also the name of "3".
    const std::pair<const char*, std::string_view> cases[] = {
        {"1", "Stall"}, {"2", "Ascent"}, {"3", "Level"}, {"4", "Descent"},
        {"5", "Left"},  {"6", "Right"},  {"7", "Level"}, {"", "Level"}};
    for (const auto& [id, name] : cases)
        EXPECT_EQ(GameConstants::inputTypeName(id), name) << id;
}

}  // namespace
}  // namespace nimbrel
