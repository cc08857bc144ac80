#pragma once
// The gameplay screen on the stage of a headless application with the real assets and the
// shipped tuning file, records kept by a recording stand-in and score submissions collected.
// Touches are scripted in stage points; every helper steps the manual clock.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/app/PlatformEvent.h"
#include "engine/core/Numbers.h"
#include "engine/store/LocalStore.h"
#include "ingame/RecordingLogging.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/PhysicsData.h"
#include "src/PlayerSettings.h"
#include "src/layers/ScoreLayer.h"
#include "src/layers/UILayer.h"
#include "src/objects/Raven.h"
#include "src/screens/InGame.h"
#include "src/screens/PauseScreen.h"
#include "support/ShellFixture.h"

namespace nimbrel::testing {

class InGameFixture : public ShellFixture {
  protected:
    using GC = GameConstants;
    std::filesystem::path dir;
    std::unique_ptr<engine::LocalStore> store;
    std::unique_ptr<PlayerSettings> settings;
    std::shared_ptr<InGame> game;
    std::unique_ptr<RecordingLogging> log;
    std::vector<double> submitted;

    void SetUp() override {
        ShellFixture::SetUp();
        dir = std::filesystem::temp_directory_path() / ("nimbrel-ingame-" + std::to_string(::getpid()));
        store = std::make_unique<engine::LocalStore>(dir, std::string(PlayerSettings::STORE_NAME));
        settings = std::make_unique<PlayerSettings>(*store, data());
        Logger::reset();
        Logger::setClock(&app->clock());
        log = std::make_unique<RecordingLogging>();
        game = std::make_shared<InGame>(*context, *settings);
        game->setScoreSubmitter([this](double s) { submitted.push_back(s); });
        app->stage().addChild(game);
        for (int i = 0; i < 10 && !game->built(); ++i)
            app->stepFrame();
        ASSERT_TRUE(game->built());
        data().isTutOn = false;
        data().lmHighScore = 0;
    }
    void TearDown() override {
        game->deactivate();
        game->removeFromParent();
        game.reset();
        log.reset();
        Logger::reset();
        settings.reset();
        store.reset();
        std::filesystem::remove_all(dir);
        ShellFixture::TearDown();
    }
    // A new game, one frame run, records cleared.
    void start() {
        game->initialize();
        app->stepFrame();
        log->clear();
    }
    // Takes away every actor the game placed (the start tree among them), so that a scenario
    // flies and lands in open space; the raven and its legs stay.
    void openSky() {
        std::vector<std::shared_ptr<engine::PhysicsBody>> actors;
        for (const auto& b : game->space().bodies())
            if (b.get() != &game->ravenBody() && b.get() != &game->legsBody()) actors.push_back(b);
        for (const auto& b : actors) {
            if (const auto* data = PhysicsData::userData(*b)) data->graphic->removeFromParent();
            game->space().remove(*b);
        }
    }
    void touch(engine::TouchPhase phase, double x, double y) {
        platform->push(engine::PlatformEvent::touch(1, phase, {x, y}));
        app->stepFrame();
    }
    // Press at (x, y), hold for `frames` frames, release there.
    void tap(double x, double y, int frames = 1) {
        touch(engine::TouchPhase::Began, x, y);
        for (int i = 1; i < frames; ++i)
            app->stepFrame();
        touch(engine::TouchPhase::Ended, x, y);
    }
    // The first release of a game takes off (the right-hand level button).
    void takeOff() { tap(950, 300); }
    // A pause requested in the state of the moment, performed by the loop on the next frame.
    void pause() {
        data().previousGameState = data().gameState;
        data().gameState = GC::PAUSE;
        data().currentScreen = GC::PAUSE_SCREEN;
        app->stepFrame();
    }
    // The pause screen's resume button: the game resumes while the state says RESUME, and the
    // panel goes away.
    void resume() {
        data().gameState = GC::RESUME;
        data().currentScreen = GC::GAME_SCREEN;
        game->pauseScreen().showPause();
        game->gameResume();
        game->pauseScreen().hide();
    }
    double ms() const { return app->clock().nowMs(); }
    void runFor(double duration) {
        const double end = ms() + duration;
        while (ms() < end)
            app->stepFrame();
    }
    // From flight, brings the raven down onto the ground level at rest (no air friction).
    void landOnGround() {
        data().friction = {"0", "0", "0", "0"};
        game->scoreLayer().setSpeed(0);
        game->ravenBody().setPosition({180, 639});
        game->setSpeedY(-1000);
        app->stepFrame();
        ASSERT_EQ(data().gameState, GameConstants::GROUND);
        log->clear();
    }
    // Steps until a press now and a release `frames` frames later lie exactly `ms` apart on
    // the game clock (frame times are multiples of a fraction that doubles cannot hold).
    void alignForExactSpan(int frames, double span) {
        const double k = engine::Application::kFrameMs;
        for (int i = 0; i < 600; ++i) {
            const double s = std::round(ms() / k) + 1;
            if ((s + frames) * k - s * k == span) return;
            app->stepFrame();
        }
        FAIL() << "no exact span found";
    }
    bool sent(std::uint32_t event) const {
        for (auto e : log->events)
            if (e == event) return true;
        return false;
    }
};

}  // namespace nimbrel::testing
