// One frame of a game in flight: the physics step, the frame clock, the wind sound, the
// difficulty ramp, the flight step with the score display updating, and the graphics following
// their bodies, on a headless application with the real assets and the shipped tuning file;
// nothing is drawn. Goal: under 100 µs per frame on one core.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/app/Application.h"
#include "engine/app/Platform.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/store/LocalStore.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/Logger.h"
#include "src/Lumora/ILMLogging.h"
#include "src/PlayerSettings.h"
#include "src/layers/ScoreLayer.h"
#include "src/screens/InGame.h"
#include "src/sounds/SoundManager.h"

namespace {

using nimbrel::Data;
using GC = nimbrel::GameConstants;

// Records are built in full and then dropped.
class DropLogging final : public nimbrel::ILMLogging {
  public:
    void LogData(double, double, std::int32_t, std::int32_t, std::optional<std::string>,
                 std::optional<double>, std::optional<double>, std::optional<double>,
                 std::optional<nlohmann::json>, std::optional<nlohmann::json>, nimbrel::LMSuccessCallback,
                 nimbrel::LMFailureCallback) override {}
};

void BM_GameTickInFlight(benchmark::State& state) {
    nimbrel::Assets::setDirectory(NIMBREL_ASSET_DIR);
    auto platform = std::make_unique<engine::HeadlessPlatform>(std::make_unique<engine::NullRenderer>());
    engine::Application app(std::move(platform), 7, 1'767'225'600.0);
    app.setDrawing(false);
    engine::NullAudioBackend audio(app);
    nimbrel::SoundManager::getInstance().attach(app, audio);
    DropLogging logging;
    nimbrel::Logger::setLogging(&logging);
    nimbrel::Logger::setClock(&app.clock());
    const auto dir = std::filesystem::temp_directory_path() / "nimbrel-bench-game-tick";
    engine::LocalStore store(dir, std::string(nimbrel::PlayerSettings::STORE_NAME));
    nimbrel::PlayerSettings settings(store);

    auto game = std::make_shared<nimbrel::InGame>(app, settings);
    game->setScoreSubmitter([](double) {});
    app.stage().addChild(game);
    for (int i = 0; i < 10 && !game->built(); ++i)
        app.stepFrame();
    Data::isTutOn = false;
    Data::lmHighScore = 0;
    game->initialize();
    app.stepFrame();
    Data::gameState = GC::FLYING;

    int frame = 0;
    for (auto _ : state) {
        // Keep the raven in the air at the scrolling edge.
        if (++frame % 60 == 0) {
            game->setCurrEnergy(Data::maxEnergy);
            game->ravenBody().setPosition({200, 400});
            game->setSpeedY(0);
            game->scoreLayer().setSpeed(10000);
        }
        app.stepFrame();
    }
    game->deactivate();
    game->removeFromParent();
    nimbrel::Logger::reset();
    nimbrel::SoundManager::destroyInstance();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GameTickInFlight)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
