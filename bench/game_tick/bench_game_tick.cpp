// One frame of a game in flight: the physics step, the frame clock, the wind sound, the
// difficulty ramp, the flight step with the score display updating, and the graphics following
// their bodies, on a headless application with the real assets and the shipped tuning file;
// nothing is drawn, except in the busiest world's drawn variant. Goals, on one core: under 100 µs per frame
// with the start tree only, and under 150 µs in the busiest world (maximum difficulty, 40 live actors:
// obstacles, food, mates, thermals and cats spawning, scrolling, pacing, stalking, arriving and departing).
// The same world with 10 to 320 actors shows how the tick grows with their number; the program
// ends by printing the ratio of the tick at 320 actors to the tick at 40 (linear growth: 8).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "engine/app/Application.h"
#include "engine/app/Platform.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/gfx/SdlRenderer.h"
#include "engine/store/LocalStore.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/GameRecord.h"
#include "src/Logger.h"
#include "src/Lumora/ILMLogging.h"
#include "src/PlayerSettings.h"
#include "src/layers/ScoreLayer.h"
#include "src/screens/InGame.h"
#include "src/sounds/SoundManager.h"

namespace {

using GC = nimbrel::GameConstants;

// Records are captured in full, as the game hands them to the server client, and then dropped;
// counted with the actors they list, which shows how a frame's records grow with the number of
// actors. Their JSON is made only when the client serialises them for the server.
class DropLogging final : public nimbrel::ILMLogging {
  public:
    void LogData(double, double, std::int32_t, std::int32_t, std::optional<std::string>,
                 std::optional<double>, std::optional<double>, std::optional<double>,
                 std::optional<nlohmann::json> data, std::optional<nlohmann::json>,
                 nimbrel::LMSuccessCallback, nimbrel::LMFailureCallback) override {
        ++records;
        if (data && data->contains("ActorPositions"))
            listed += static_cast<double>((*data)["ActorPositions"].size());
    }
    void LogRecord(double, double, std::int32_t, std::int32_t, std::optional<double>, std::optional<double>,
                   std::shared_ptr<const nimbrel::LMRecordData> data, nimbrel::LMSuccessCallback,
                   nimbrel::LMFailureCallback) override {
        ++records;
        if (const auto* record = dynamic_cast<const nimbrel::GameRecord*>(data.get()))
            listed += static_cast<double>(record->actors().size());
    }
    double records = 0, listed = 0;
};

// A headless application with the gameplay screen built and a free game started in flight.
struct FlyingGame {
    engine::Application app{
        std::make_unique<engine::HeadlessPlatform>(std::make_unique<engine::NullRenderer>()), 7,
        1'767'225'600.0};
    engine::NullAudioBackend audio{app};
    nimbrel::GameContext context{app};
    nimbrel::GameContext::Scope current{context};
    DropLogging logging;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "nimbrel-bench-game-tick";
    engine::LocalStore store{dir, std::string(nimbrel::PlayerSettings::STORE_NAME)};
    nimbrel::PlayerSettings settings{store, context.data()};
    std::shared_ptr<nimbrel::InGame> game;

    FlyingGame() {
        app.setDrawing(false);
        nimbrel::SoundManager::getInstance().attach(app, audio);
        nimbrel::Logger::setLogging(&logging);
        nimbrel::Logger::setClock(&app.clock());
        game = std::make_shared<nimbrel::InGame>(context, settings);
        game->setScoreSubmitter([](double) {});
        app.stage().addChild(game);
        for (int i = 0; i < 10 && !game->built(); ++i)
            app.stepFrame();
        context.data().isTutOn = false;
        context.data().lmHighScore = 0;
        game->initialize();
        app.stepFrame();
        context.data().gameState = GC::FLYING;
    }
    ~FlyingGame() {
        game->deactivate();
        game->removeFromParent();
        game.reset();
        context.resetSoundManager();
        std::filesystem::remove_all(dir);
    }
    // Keeps the raven in the air at the scrolling edge, above the obstacles.
    void keepFlying(double y) {
        game->setCurrEnergy(context.data().maxEnergy);
        game->ravenBody().setPosition({200, y});
        game->setSpeedY(0);
        game->scoreLayer().setSpeed(10000);
    }
};

void BM_GameTickInFlight(benchmark::State& state) {
    nimbrel::Assets::setDirectory(NIMBREL_ASSET_DIR);
    FlyingGame g;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 60 == 0) g.keepFlying(400);
        g.app.stepFrame();
    }
}
BENCHMARK(BM_GameTickInFlight)->Unit(benchmark::kMicrosecond);

// Every body but the raven and its legs is an actor's.
int liveActors(nimbrel::InGame& game) {
    return static_cast<int>(game.space().bodies().size()) - 2;
}

// The busiest world, stepped; with `draw` each frame is also drawn into an off-screen picture
// (the software renderer, the dearest way to draw it).
void busiestWorld(benchmark::State& state, bool draw, int kActors = 40) {
    nimbrel::Assets::setDirectory(NIMBREL_ASSET_DIR);
    FlyingGame g;
    auto& game = *g.game;
    // Past the end of the difficulty ramp, every companion that can come does: a mate on every
    // billboard, a thermal before every house, a nest in every tree and a cat with every bush,
    // which the cat animator walks toward the raven and off the screen.
    nimbrel::Data& data = g.context.data();
    game.scoreLayer().setPixelDistance(data.distanceForMaxDifficulty * 2);
    data.mateEndSpawn = data.nestEndRate = data.soaringRate = data.catEndSpawn = 100;
    std::mt19937 pick(11);
    // New actors come in anywhere along the screen and the spawn strip, without hold-back.
    const auto topUp = [&] {
        while (liveActors(game) < kActors) {
            const auto before = game.space().bodies().size();
            if (pick() % 2 == 0)
                game.spawnObstacle(static_cast<std::int32_t>(pick() % 5), 0);
            else
                game.spawnFood(static_cast<std::int32_t>(pick() % 9), 0);
            const double x = 100 + static_cast<double>(pick() % 1500);
            const auto& bodies = game.space().bodies();
            for (auto i = before; i < bodies.size(); ++i) {
                auto p = bodies[i]->position();
                bodies[i]->setPosition({x + (p.x - 1668), p.y});
            }
        }
    };
    topUp();
    int frame = 0;
    double catFrames = 0;
    engine::OffscreenRenderer renderer(1024, 768);
    for (auto _ : state) {
        if (++frame % 60 == 0) g.keepFlying(160);
        topUp();
        g.app.stepFrame();
        if (draw) g.app.stage().draw(renderer);
        catFrames += static_cast<double>(game.catToAnimate().size());
    }
    state.counters["actors"] = liveActors(game);
    // Records on an average frame, and the actor positions they list in all.
    state.counters["records"] = benchmark::Counter(g.logging.records, benchmark::Counter::kAvgIterations);
    state.counters["listed"] = benchmark::Counter(g.logging.listed, benchmark::Counter::kAvgIterations);
    // Live cats on an average frame.
    state.counters["cats"] = benchmark::Counter(catFrames, benchmark::Counter::kAvgIterations);
}
void BM_GameTickBusiestWorld(benchmark::State& state) {
    busiestWorld(state, false);
}
BENCHMARK(BM_GameTickBusiestWorld)->Unit(benchmark::kMicrosecond);

void BM_GameTickBusiestWorldDrawnOffscreen(benchmark::State& state) {
    busiestWorld(state, true);
}
BENCHMARK(BM_GameTickBusiestWorldDrawnOffscreen)->Unit(benchmark::kMicrosecond);

// The busiest world with as many live actors as the argument.
void BM_GameTickActors(benchmark::State& state) {
    busiestWorld(state, false, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_GameTickActors)->Arg(10)->Arg(40)->Arg(80)->Arg(160)->Arg(320)->Unit(benchmark::kMicrosecond);

// The console report, and the tick of each actor count kept for the growth line.
class GrowthReporter final : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = r.benchmark_name();
            const std::string prefix = "BM_GameTickActors/";
            // A single run, or the median of repetitions.
            const bool figure =
                r.run_type == Run::RT_Iteration ? r.repetitions <= 1 : r.aggregate_name == "median";
            if (figure && name.rfind(prefix, 0) == 0 && r.iterations > 0)
                us_[std::stoi(name.substr(prefix.size()))] = r.GetAdjustedRealTime();
        }
    }
    void printGrowth() const {
        if (us_.empty()) return;
        std::printf("tick by live actors:");
        for (const auto& [n, us] : us_)
            std::printf("  %d: %.1f us", n, us);
        std::printf("\n");
        if (us_.count(40) && us_.count(320) && us_.at(40) > 0)
            std::printf("tick at 320 actors / at 40 actors: %.2f (linear growth: 8)\n",
                        us_.at(320) / us_.at(40));
    }

  private:
    std::map<int, double> us_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printGrowth();
    benchmark::Shutdown();
    return 0;
}
