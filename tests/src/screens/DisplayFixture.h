#pragma once
// The shell fixture with the game's sounds registered and a log of what the displays ask of the
// sound manager, plus small helpers to touch the stage and compare textures.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/display/Button.h"
#include "engine/display/Image.h"
#include "engine/display/Stage.h"
#include "engine/display/Touch.h"
#include "src/sounds/SoundManagerEvent.h"
#include "support/ShellFixture.h"

namespace nimbrel::testing {

class DisplayFixture : public ShellFixture {
  protected:
    struct SoundCall {
        std::string type;  // "play" or "stop"
        std::string name;
    };
    std::vector<SoundCall> soundCalls;

    void SetUp() override {
        ShellFixture::SetUp();
        sounds->registerWith(SoundManager::getInstance());
        auto& sm = SoundManager::getInstance();
        sm.addEventListener(SoundManagerEvent::SOUND_ITEM_PLAY_START, [this](engine::Event& e) {
            soundCalls.push_back({"play", e.as<SoundManagerEvent>()->soundItem()->name()});
        });
        sm.addEventListener(SoundManagerEvent::SOUND_ITEM_STOP, [this](engine::Event& e) {
            soundCalls.push_back({"stop", e.as<SoundManagerEvent>()->soundItem()->name()});
        });
    }

    int plays(const std::string& name) const {
        return static_cast<int>(std::count_if(soundCalls.begin(), soundCalls.end(), [&](const SoundCall& c) {
            return c.type == "play" && c.name == name;
        }));
    }
    // Names of the sounds requested since the log was last cleared.
    std::vector<std::string> played() const {
        std::vector<std::string> out;
        for (const auto& c : soundCalls)
            if (c.type == "play") out.push_back(c.name);
        return out;
    }
    bool isPlaying(const std::string& name) const {
        auto item = SoundManager::getInstance().getSoundItem(name);
        return item && !item->paused();
    }

    // Touch phases at a stage point.
    void touch(engine::TouchPhase phase, engine::Point at, int id = 1) {
        app->stage().processTouch(id, phase, at, app->clock().nowMs());
    }
    // A tap (down and up) on the middle of `object`.
    void tap(const engine::DisplayObject& object) {
        const auto b = object.bounds(nullptr);
        const engine::Point c{b.x + b.width / 2, b.y + b.height / 2};
        touch(engine::TouchPhase::Began, c);
        touch(engine::TouchPhase::Ended, c);
    }
};

inline bool sameTexture(const engine::Texture& a, const engine::Texture& b) {
    return a.source() == b.source() && a.region().x == b.region().x && a.region().y == b.region().y &&
           a.region().width == b.region().width && a.region().height == b.region().height;
}

// The texture a push button shows now.
inline const engine::Texture& shownTexture(const engine::Button& button) {
    return static_cast<const engine::Image*>(button.childAt(0))->texture();
}

}  // namespace nimbrel::testing
