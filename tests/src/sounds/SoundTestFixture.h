/*
 * Gives each sound test a headless application whose audio plays nowhere, and listens for every
 * type in the list below, so that what the manager did can be compared as plain strings. A test
 * adds sounds, acts on the manager, steps frames and compares the drained log with the order it
 * expects. The manager is a singleton, so SetUp attaches it to this test's application and
 * TearDown destroys it to keep sounds and listeners out of the next test.
 */
#pragma once
// A stepped application with the null audio backend and the sound manager attached to it, and
// a log of every event the manager sends ("type name", or "type -" without an item).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/audio/NullAudioBackend.h"
#include "src/GameContext.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel::test {

inline const std::vector<std::string_view>& allEventTypes() {
    // Built on the first call and shared afterwards. A type left out of this list gets no
    // listener, so its events would not show up in any expected log.
    static const std::vector<std::string_view> types = {
        SoundManagerEvent::SOUND_ITEM_ADDED,
        SoundManagerEvent::SOUND_ITEM_REMOVED,
        SoundManagerEvent::SOUND_ITEM_PLAY_START,
        SoundManagerEvent::SOUND_ITEM_PAUSE,
        SoundManagerEvent::SOUND_ITEM_STOP,
        SoundManagerEvent::SOUND_ITEM_PLAY_COMPLETE,
        SoundManagerEvent::SOUND_ITEM_FADE,
        SoundManagerEvent::SOUND_ITEM_FADE_COMPLETE,
        SoundManagerEvent::SOUND_ITEM_LOAD_ERROR,
        SoundManagerEvent::SOUND_ITEM_LOAD_PROGRESS,
        SoundManagerEvent::SOUND_ITEM_LOAD_COMPLETE,
        SoundManagerEvent::REMOVED_ALL,
        SoundManagerEvent::PLAY_ALL,
        SoundManagerEvent::STOP_ALL,
        SoundManagerEvent::PAUSE_ALL,
        SoundManagerEvent::MUTE_ALL,
        SoundManagerEvent::UNMUTE_ALL,
    };
    return types;
}

struct SoundFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the application must stay first: the backend and
    // the context are built on it.
    std::unique_ptr<engine::Application> app = std::make_unique<engine::Application>(
        std::make_unique<engine::HeadlessPlatform>(std::make_unique<engine::NullRenderer>()), 7,
        1'700'000'000.0);
    engine::NullAudioBackend audio{*app};
    GameContext context{*app};
    GameContext::Scope current{context};
    SoundManager& manager = SoundManager::getInstance();
    std::vector<std::string> events;
    std::vector<SoundManagerEvent> received;

    void SetUp() override {
        manager.attach(*app, audio);
        for (std::string_view type : allEventTypes())
            manager.addEventListener(type, [this](engine::Event& e) {
                auto* s = e.as<SoundManagerEvent>();
                // Inside the lambda a failed assertion leaves only the listener, not the test.
                ASSERT_NE(s, nullptr);
                events.push_back(e.type() + " " + (s->soundItem() ? s->soundItem()->name() : "-"));
                // Copied in step with the text log, so the same index in both vectors means the
                // same event.
                received.push_back(*s);
            });
    }
    void TearDown() override { SoundManager::destroyInstance(); }

    void add(const std::string& name, double ms) {
        ASSERT_TRUE(manager.addPreloadedSound(audio.clipOfLength(ms), name));
    }
    void frames(int n) { app->runFrames(n); }
    // The events sent since the last call.
    std::vector<std::string> take() {
        auto out = std::move(events);
        // A moved-from vector has no guaranteed content, hence the explicit clear. The copied
        // events go too, so read them before draining the log.
        events.clear();
        received.clear();
        return out;
    }
    using Events = std::vector<std::string>;
};

}  // namespace nimbrel::test
