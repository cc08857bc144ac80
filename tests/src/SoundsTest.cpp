/*
 * Checks the sound catalogue and the way from sound files to playable items: Sounds finds the file
 * for a catalogue name, decodes it for an audio backend, and registerWith() hands the result to
 * the SoundManager under its play name. The fixture tests use generated files of known length, so
 * a wrong file or order shows up as a wrong duration. The last tests play the whole catalogue
 * through SDL2_mixer and compare its durations with those of the null backend.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>

#include "engine/audio/SdlAudioBackend.h"
#include "src/GameContext.h"
#include "src/Sounds.h"
#include "tests/engine/audio/TestWav.h"
#include "tests/src/sounds/SoundTestFixture.h"
#include "tests/src/sounds/TestOgg.h"

namespace nimbrel {
namespace {

std::vector<std::string> playNames() {
    std::vector<std::string> names;
    for (const auto& e : Sounds::catalogue())
        names.emplace_back(e.playName);
    return names;
}

// The catalogue comes from content/sounds.json; the game relies on its size and on each sound
// playing under its file's name, except the music.
TEST(SoundsCatalogue, HoldsThe39ShippedSoundsUnderTheirPlayNames) {
    // Stops the test on a wrong size, since front() and back() need a catalogue that is not empty.
    ASSERT_EQ(Sounds::catalogue().size(), 39u);
    EXPECT_EQ(Sounds::catalogue().front().playName, "BackGroundSound");
    EXPECT_EQ(Sounds::catalogue().back().playName, "Score");
    std::set<std::string_view> catalogueNames;
    for (const auto& e : Sounds::catalogue()) {
        catalogueNames.insert(e.catalogueName);
        if (e.playName == "BackGroundSound")
            EXPECT_EQ(e.catalogueName, "BackGround");
        else
            EXPECT_EQ(e.catalogueName, e.playName);
    }
    // A set drops duplicates, so 39 entries prove that no two sounds share a file name.
    EXPECT_EQ(catalogueNames.size(), 39u);
}

struct SoundsFolder : test::SoundFixture {
    engine::test::TempDir dir{"sounds"};
    // Every catalogue sound as a WAV whose length in ms is 100 + 10 × its index.
    void fillWithWavs() {
        int i = 0;
        // Files go by catalogue name, not play name: the music is written as BackGround.wav but
        // plays as BackGroundSound.
        for (const auto& e : Sounds::catalogue())
            engine::test::writeFile(dir.path() / (std::string(e.catalogueName) + ".wav"),
                                    engine::test::makeWavMs(100 + 10 * i++));
    }
};

TEST_F(SoundsFolder, RegistersEveryCatalogueSoundInOrderWithItsRealDuration) {
    fillWithWavs();
    Sounds sounds(audio, dir.path());
    EXPECT_EQ(sounds.registerWith(manager), 39);
    // An assertion rather than an expectation, because the loop below indexes all 39 items.
    ASSERT_EQ(manager.sounds().size(), 39u);
    for (std::size_t i = 0; i < 39; ++i) {
        EXPECT_EQ(manager.sounds()[i]->name(), playNames()[i]);
        // The length tells which file was read: item 0 must last 100 ms and item 38 must last 480
        // ms.
        EXPECT_DOUBLE_EQ(manager.sounds()[i]->duration(), 100.0 + 10.0 * double(i));
    }
    EXPECT_EQ(sounds.getSound("Flap"), manager.getSoundItem("Flap")->sound());  // made once
    EXPECT_EQ(sounds.registerWith(manager), 0);                                 // the names are taken
}

TEST_F(SoundsFolder, PrefersOggAndReadsItsDuration) {
    fillWithWavs();
    // Wind.wav stays beside it. 11025 samples at 22050 a second last 500 ms, longer than the
    // longest WAV of 480 ms, so the duration shows which file was chosen.
    engine::test::writeFile(dir.path() / "Wind.ogg", test::makeOgg(11025, 22050));  // 500 ms
    Sounds sounds(audio, dir.path());
    EXPECT_NEAR(sounds.getSound("Wind")->durationMs(), 500.0, 0.5);
    sounds.registerWith(manager);
    manager.playSound("Wind");
    // With frames of 1/60 s, 29 frames are about 483 ms and the 2 after them make about 517 ms,
    // one check on each side of the sound's end.
    frames(29);
    EXPECT_FALSE(manager.isSoundPaused("Wind"));
    frames(2);
    EXPECT_TRUE(manager.isSoundPaused("Wind"));  // played to its end
}

TEST_F(SoundsFolder, AMissingOrBrokenSoundIsLeftOutWithAMessage) {
    fillWithWavs();
    std::filesystem::remove(dir.path() / "Frog.wav");
    // The file exists but stops after six bytes, before a WAV header is complete, so it fails in
    // decoding and not in the search for a file. With Frog gone as well, 39 - 2 = 37 sounds
    // remain.
    engine::test::writeFile(dir.path() / "Mouse.wav", {'R', 'I', 'F', 'F', 0, 0});
    Sounds sounds(audio, dir.path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(sounds.registerWith(manager), 37);
    // Asked for while stderr is still captured, so the message for an unknown name is checked too.
    EXPECT_EQ(sounds.getSound("NoSuchSound"), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Frog"), std::string::npos) << said;
    EXPECT_NE(said.find("Mouse"), std::string::npos) << said;
    EXPECT_NE(said.find("NoSuchSound"), std::string::npos) << said;
    EXPECT_EQ(manager.getSoundItem("Frog"), nullptr);
    manager.playSound("Frog");  // callers may still ask: nothing happens
    EXPECT_EQ(manager.sounds().size(), 37u);
}

// Decoded ahead on a worker, the sounds are the same ones, made once, and a missing or broken
// file is still reported when the sounds are registered.
TEST_F(SoundsFolder, SoundsDecodedAheadAreTheSameAndFaultsAreStillReported) {
    fillWithWavs();
    std::filesystem::remove(dir.path() / "Frog.wav");
    engine::test::writeFile(dir.path() / "Mouse.wav", {'R', 'I', 'F', 'F', 0, 0});
    Sounds sounds(audio, dir.path());
    // Made before the worker starts, to show below that decoding ahead does not replace a sound
    // already handed out.
    const auto flapBefore = sounds.getSound("Flap");
    sounds.decodeAhead();
    sounds.decodeAhead();  // once is enough
    // Capturing starts after decodeAhead(), so the messages looked for must come out once
    // registration begins.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sounds.registerWith(manager), 37);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Frog"), std::string::npos) << said;
    EXPECT_NE(said.find("Mouse"), std::string::npos) << said;
    ASSERT_EQ(manager.sounds().size(), 37u);
    EXPECT_EQ(manager.getSoundItem("Flap")->sound(), flapBefore);  // made before: not again
    // Score is the last entry, index 38, so its WAV lasts 480 ms.
    EXPECT_DOUBLE_EQ(manager.getSoundItem("Score")->duration(), 100.0 + 10.0 * 38);
    EXPECT_EQ(sounds.getSound("Wind"), manager.getSoundItem("Wind")->sound());
}

// Every catalogue sound plays by name through SDL2_mixer (on SDL's dummy driver here), and the
// null backend gives each the same duration as the mixer.
void playEveryCatalogueSoundThroughTheMixer(const std::filesystem::path& folder) {
    // Has to be set before the mixer backend opens SDL audio; the test then needs no sound device.
    // The 1 replaces a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::Application app(
        std::make_unique<engine::HeadlessPlatform>(std::make_unique<engine::NullRenderer>()));
    GameContext context(app);
    const GameContext::Scope current(context);
    {
        engine::SdlAudioBackend mixer(app);
        engine::NullAudioBackend null(app);
        // Reads the same folder through the null backend, only to compare durations; nothing is
        // played on it.
        Sounds silent(null, folder);
        SoundManager& manager = SoundManager::getInstance();
        manager.attach(app, mixer);
        Sounds sounds(mixer, folder);
        EXPECT_EQ(sounds.registerWith(manager), 39);
        for (const auto& e : Sounds::catalogue()) {
            const std::string name(e.playName);
            EXPECT_GT(manager.getSoundDuration(name), 0) << name;
            // Sounds is asked by catalogue name and the manager by play name; the two differ for
            // the music.
            auto same = silent.getSound(e.catalogueName);
            ASSERT_NE(same, nullptr) << name;
            EXPECT_NEAR(same->durationMs(), manager.getSoundDuration(name), 1.0) << name;
            manager.playSound(name, 0.2);
            EXPECT_FALSE(manager.isSoundPaused(name)) << name;
            EXPECT_TRUE(manager.getSoundItem(name)->channel().playing()) << name;
            manager.stopSound(name);
        }
        // Done inside the block, while the mixer and the sounds the manager works with still
        // exist.
        SoundManager::destroyInstance();
    }
    unsetenv("SDL_AUDIODRIVER");
}

TEST(SoundsThroughTheMixer, EveryCatalogueSoundPlaysByName) {
    engine::test::TempDir dir("mixer");
    int i = 0;
    for (const auto& e : Sounds::catalogue()) {
        const auto file = dir.path() / std::string(e.catalogueName);
        // Alternates the formats so both decoders are used: even entries become WAVs of 100 ms,
        // odd ones Oggs of 4410 / 22050 s = 200 ms.
        if (i++ % 2)
            engine::test::writeFile(file.string() + ".ogg", test::makeOgg(4410, 22050));
        else
            engine::test::writeFile(file.string() + ".wav", engine::test::makeWavMs(100));
    }
    playEveryCatalogueSoundThroughTheMixer(dir.path());
}

TEST(SoundsThroughTheMixer, TheShippedSoundsPlayByName) {
    const std::filesystem::path folder = std::filesystem::path(NIMBREL_ASSET_DIR) / "sounds";
    // The sounds are generated assets that a checkout may not have, so their absence skips the
    // test instead of failing it.
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no generated sounds in " << folder;
    playEveryCatalogueSoundThroughTheMixer(folder);
}

}  // namespace
}  // namespace nimbrel
