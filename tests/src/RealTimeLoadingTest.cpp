// Loading in real time, where a stage whose atlas the worker has not finished yet is tried again a
// frame later instead of waiting: every stage still comes, in order, and the screens are made.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/app/Application.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/overlay/NativeOverlay.h"
#include "engine/store/LocalStore.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/Game.h"
#include "src/GameContext.h"
#include "src/Logger.h"
#include "src/Lumora/Dialogs/LMDialogs.h"
#include "src/Lumora/LMSession.h"
#include "src/PlayerSettings.h"
#include "src/Sounds.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {
namespace {

// The shared state starts clean, with the real assets, before any member reads them.
struct CleanState {
    CleanState() {
        Assets::clear();
        Assets::setDirectory(NIMBREL_ASSET_DIR);
    }
};

// The shell's tests' application, in real time.
struct RealTimeShell : CleanState {
    RealTimeShell() {
        SoundManager::getInstance().attach(app, audio);
        LMSession::Attach(app, 10000);
    }
    ~RealTimeShell() {
        app.stage().removeChildren();
        LMDialogs::Detach();
        SoundManager::destroyInstance();
        Assets::clear();
        std::filesystem::remove_all(storeDir);
    }
    engine::Application app{
        std::make_unique<engine::HeadlessPlatform>(std::make_unique<engine::NullRenderer>()), 7};
    GameContext context{app};
    GameContext::Scope current{context};
    engine::NativeOverlay overlay{app};
    engine::NullAudioBackend audio{app};
    Sounds sounds{audio, Assets::directory() / "sounds"};
    std::filesystem::path storeDir =
        std::filesystem::temp_directory_path() / ("nimbrel-real-time-loading-" + std::to_string(::getpid()));
    engine::LocalStore store{storeDir, std::string(PlayerSettings::STORE_NAME)};
    PlayerSettings settings{store, context.data()};
};

TEST(RealTimeLoading, EveryStageComesInOrderAndTheScreensAreMade) {
    RealTimeShell shell;
    auto game = std::make_shared<Game>(shell.context, shell.overlay, shell.sounds, shell.settings);
    const Data& data = shell.context.data();
    std::vector<double> seen{data.loaderPercentage};
    // Loading takes 7.5 s of stage delays; the deadline leaves a slow machine plenty more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    shell.app.setFrameEnded([&] {
        if (data.loaderPercentage != seen.back()) seen.push_back(data.loaderPercentage);
        if (game->handlesBackKey() || std::chrono::steady_clock::now() > deadline) shell.app.exit();
    });
    shell.app.stage().addChild(game);
    shell.app.run();
    shell.app.setFrameEnded({});

    ASSERT_TRUE(game->handlesBackKey()) << "loading did not end within the deadline";
    // The stages' percentages in order (the content file's 82 may fall within one frame).
    ASSERT_GE(seen.size(), 9u);
    EXPECT_EQ(std::vector<double>(seen.begin(), seen.begin() + 9),
              (std::vector<double>{10, 20, 35, 50, 63, 77, 85, 99, 100}));
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(game->currentAsset(), 7);
    for (const char* atlas : {"Layer2Image", "PatchSheetImage", "ObstacleImage", "RavenImage", "ScreenImage",
                              "Layer3Image1", "Layer3Image2", "Layer4Image"})
        EXPECT_TRUE(Assets::isLoaded(atlas)) << atlas;
    EXPECT_NE(game->titleScreen(), nullptr);
    EXPECT_NE(game->aboutScreen(), nullptr);
    game.reset();
}

}  // namespace
}  // namespace nimbrel
