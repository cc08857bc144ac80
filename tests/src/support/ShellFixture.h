#pragma once
// A headless application with the real assets, the null audio backend, the sound manager and
// the overlay: what the shell's tests run the game on. Stepped time, 60 frames per second.
// Every test starts from a clean state: a game context of its own (made current for the test)
// with a fresh research-server session on its own application, no dialogs and the initial game
// state.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/app/Application.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/overlay/NativeOverlay.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameContext.h"
#include "src/Logger.h"
#include "src/Lumora/Dialogs/LMDialogs.h"
#include "src/Lumora/LMSession.h"
#include "src/Sounds.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel::testing {

class ShellFixture : public ::testing::Test {
  protected:
    engine::HeadlessPlatform* platform = nullptr;
    std::unique_ptr<engine::Application> app;
    std::unique_ptr<GameContext> context;
    std::optional<GameContext::Scope> currentContext;
    std::unique_ptr<engine::NativeOverlay> overlay;
    std::unique_ptr<engine::NullAudioBackend> audio;
    std::unique_ptr<Sounds> sounds;

    // The application and the game's context, current for the test, live as long as the
    // fixture: members of a derived fixture may use them until they go.
    ShellFixture() {
        Assets::clear();
        Assets::setDirectory(NIMBREL_ASSET_DIR);
        auto p = std::make_unique<engine::HeadlessPlatform>(std::make_unique<engine::NullRenderer>());
        platform = p.get();
        app = std::make_unique<engine::Application>(std::move(p), 7, 1'767'225'600.0);
        context = std::make_unique<GameContext>(*app);
        currentContext.emplace(*context);
    }
    ~ShellFixture() override {
        currentContext.reset();
        context.reset();
        app.reset();
        Assets::clear();
    }
    // The game's state and tuning values.
    Data& data() { return context->data(); }

    void SetUp() override {
        overlay = std::make_unique<engine::NativeOverlay>(*app);
        audio = std::make_unique<engine::NullAudioBackend>(*app);
        SoundManager::getInstance().attach(*app, *audio);
        sounds = std::make_unique<Sounds>(*audio, Assets::directory() / "sounds");
        LMSession::Attach(*app, 10000);
    }
    void TearDown() override {
        app->stage().removeChildren();
        context->detachDialogs();
        context->resetSoundManager();
        sounds.reset();
        audio.reset();
        overlay.reset();
    }
    // Runs until the game clock reads at least `ms`.
    void runUntil(double ms) {
        while (app->clock().nowMs() < ms && app->stepFrame()) {
        }
    }
};

}  // namespace nimbrel::testing
