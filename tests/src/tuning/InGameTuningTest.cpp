// The gameplay screen reads the shipped tuning file once, when it first joins the stage.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/store/LocalStore.h"
#include "src/Data.h"
#include "src/PlayerSettings.h"
#include "src/screens/InGame.h"
#include "support/ShellFixture.h"

namespace nimbrel {
namespace {

using InGameTuning = testing::ShellFixture;

TEST_F(InGameTuning, TheShippedFileIsReadOnceWhenTheScreenFirstJoinsTheStage) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("nimbrel-tuning-" + std::to_string(::getpid()));
    engine::LocalStore store(dir, std::string(PlayerSettings::STORE_NAME));
    PlayerSettings settings(store, data());
    auto screen = std::make_shared<InGame>(*context, settings);
    app->runFrames(3);
    EXPECT_EQ(data().maxEnergy, Data::DEFAULT_MAX_ENERGY);  // not on the stage yet

    app->stage().addChild(screen);
    EXPECT_EQ(data().maxEnergy, Data::DEFAULT_MAX_ENERGY);  // the file arrives on a later turn
    app->runFrames(3);
    EXPECT_EQ(data().maxEnergy, 10000);
    EXPECT_EQ(data().windDelay, 6000);

    // Joining the stage again reads nothing.
    screen->removeFromParent();
    data().maxEnergy = 1;
    app->stage().addChild(screen);
    app->runFrames(3);
    EXPECT_EQ(data().maxEnergy, 1);
    screen->removeFromParent();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nimbrel
