#pragma once
// A headless application with the real assets, the null audio backend, the sound manager and
// the overlay: what the shell's tests run the game on. Stepped time, 60 frames per second.

#include <gtest/gtest.h>

#include <memory>

#include "engine/app/Application.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/overlay/NativeOverlay.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/Sounds.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel::testing {

class ShellFixture : public ::testing::Test {
  protected:
    engine::HeadlessPlatform* platform = nullptr;
    std::unique_ptr<engine::Application> app;
    std::unique_ptr<engine::NativeOverlay> overlay;
    std::unique_ptr<engine::NullAudioBackend> audio;
    std::unique_ptr<Sounds> sounds;

    void SetUp() override {
        Data::reset();
        Assets::clear();
        Assets::setDirectory(NIMBREL_ASSET_DIR);
        auto p = std::make_unique<engine::HeadlessPlatform>(std::make_unique<engine::NullRenderer>());
        platform = p.get();
        app = std::make_unique<engine::Application>(std::move(p), 7, 1'767'225'600.0);
        overlay = std::make_unique<engine::NativeOverlay>(*app);
        audio = std::make_unique<engine::NullAudioBackend>(*app);
        SoundManager::getInstance().attach(*app, *audio);
        sounds = std::make_unique<Sounds>(*audio, Assets::directory() / "sounds");
    }
    void TearDown() override {
        app->stage().removeChildren();
        SoundManager::destroyInstance();
        sounds.reset();
        audio.reset();
        overlay.reset();
        app.reset();
        Assets::clear();
        Data::reset();
    }
    // Runs until the game clock reads at least `ms`.
    void runUntil(double ms) {
        while (app->clock().nowMs() < ms && app->stepFrame()) {
        }
    }
};

}  // namespace nimbrel::testing
