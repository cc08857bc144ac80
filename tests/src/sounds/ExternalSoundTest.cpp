/*
 * Checks loading sounds from URLs while the application runs, and turning file URLs into local
 * paths. The fixture attaches the manager to a fetcher that hands over a file in pieces from the
 * application's timers, so a load advances only as frames() turns the loop. Tests write small WAV
 * files, start loads and compare the reported events with what the file size predicts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/sounds/SoundFetcher.h"
#include "src/sounds/SoundManager.h"
#include "tests/engine/audio/TestWav.h"
#include "tests/src/sounds/SoundTestFixture.h"

namespace nimbrel {
namespace {

using Events = test::SoundFixture::Events;

struct ExternalSound : test::SoundFixture {
    engine::test::TempDir dir{"external"};
    std::string url(const std::string& file) { return "file://" + (dir.path() / file).string(); }

    void SetUp() override {
        SoundFixture::SetUp();
        // Pieces of 4096 bytes, one per turn of the loop.
        manager.attach(audio, app->animationClock(), fileSoundFetcher(app->timers(), 4096));
    }
};

TEST_F(ExternalSound, ProgressReportsPercentAndADurationEstimateThenCompletion) {
    // 8 kHz mono 16-bit, 1000 ms: 44 header bytes and 16000 data bytes.
    engine::test::writeFile(dir.path() / "tone.wav", engine::test::makeWavMs(1000));
    const double total = 16044;
    ASSERT_TRUE(manager.addExternalSound(url("tone.wav"), "Tone"));
    EXPECT_EQ(manager.getSoundDuration("Tone"), 0);
    EXPECT_EQ(take(), (Events{"sound.item.added Tone"}));  // nothing reported from inside the call

    // 16044 bytes make four pieces, the last of 3756 bytes. Four progress events and one
    // completion give five; the spare frames must add none.
    frames(6);
    ASSERT_EQ(received.size(), 5u);
    const double loaded[] = {4096, 8192, 12288, 16044};
    for (int i = 0; i < 4; ++i) {
        const SoundManagerEvent& e = received[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.type(), SoundManagerEvent::SOUND_ITEM_LOAD_PROGRESS);
        EXPECT_EQ(e.soundItem(), manager.getSoundItem("Tone"));
        // The first piece gives 100 * 4096 / 16044 = 25.5, rounded to 26.
        EXPECT_EQ(e.percent(), std::round(100 * loaded[i] / total));
        const double lengthSoFar = (loaded[i] - 44) / 16;  // 16 data bytes per millisecond
        // The estimate scales the length decoded so far by the share of the file loaded. After the
        // first piece that is 253.25 ms * 16044 / 4096, or about 0.992 s: a little short, because
        // the header counts as loaded bytes but holds no sound.
        EXPECT_NEAR(e.duration(), total / (loaded[i] / lengthSoFar) * 0.001, 1e-9);
    }
    EXPECT_EQ(received[0].percent(), 26);
    EXPECT_EQ(received[3].percent(), 100);
    EXPECT_EQ(received[4].type(), SoundManagerEvent::SOUND_ITEM_LOAD_COMPLETE);
    // Events give the duration in seconds, getSoundDuration in milliseconds.
    EXPECT_DOUBLE_EQ(received[4].duration(), 1.0);
    EXPECT_EQ(manager.getSoundDuration("Tone"), 1000);
}

TEST_F(ExternalSound, APlayRequestedWhileLoadingStartsOnceLoaded) {
    engine::test::writeFile(dir.path() / "tone.wav", engine::test::makeWavMs(500));
    manager.addExternalSound(url("tone.wav"), "Tone");
    manager.playSound("Tone", 0.5);
    // The request alone makes the sound count as not paused, before there is data to play.
    EXPECT_FALSE(manager.isSoundPaused("Tone"));
    frames(2);  // two pieces: loaded at 33 ms
    EXPECT_EQ(manager.getSoundDuration("Tone"), 500);
    // 31 frames make 517 ms, one frame short of the end at 33 + 500 ms.
    frames(29);
    EXPECT_TRUE(std::find(events.begin(), events.end(), "sound.item.play.complete Tone") == events.end());
    frames(1);  // 500 ms after it loaded
    EXPECT_EQ(events.back(), "sound.item.play.complete Tone");
}

TEST_F(ExternalSound, FailuresAreReportedWithoutAnItemAndTheNameStaysRegistered) {
    engine::test::writeFile(dir.path() / "notes.txt", {'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"missing file", url("missing.wav")},
        {"not a sound", url("notes.txt")},
        {"no HTTP yet", "http://127.0.0.1:9/sound.wav"},
        {"relative file URL", "file:tone.wav"},
    };
    for (const auto& [what, address] : cases) {
        const std::string name = "S" + what;
        testing::internal::CaptureStderr();
        // Registration succeeds for each of these addresses; the failure comes later, as an event.
        ASSERT_TRUE(manager.addExternalSound(address, name)) << what;
        take();
        frames(3);
        const std::string said = testing::internal::GetCapturedStderr();
        // Progress may come first; the error ends the load.
        const Events seen = take();
        ASSERT_FALSE(seen.empty()) << what;
        // The dash stands where other events show a sound's name.
        EXPECT_EQ(seen.back(), "sound.item.load.error -") << what;
        for (const std::string& e : seen)
            EXPECT_EQ(e.find("load.complete"), std::string::npos) << what;
        // As the error event carries no item, the message on stderr is what tells which sound
        // failed.
        EXPECT_NE(said.find(name), std::string::npos) << said;
        EXPECT_NE(manager.getSoundItem(name), nullptr) << what;
        manager.playSound(name);  // a sound without data plays nothing, and nothing breaks
        frames(3);
    }
}

TEST_F(ExternalSound, OnlyTheLastLoadStartedIsReportedYetBothLoad) {
    engine::test::writeFile(dir.path() / "a.wav", engine::test::makeWavMs(300));
    engine::test::writeFile(dir.path() / "b.wav", engine::test::makeWavMs(700));
    manager.addExternalSound(url("a.wav"), "A");
    manager.addExternalSound(url("b.wav"), "B");
    take();
    // A is 4844 bytes, two pieces, and B is 11244 bytes, three pieces, so six frames are enough
    // for both.
    frames(6);
    for (const std::string& e : take())
        EXPECT_EQ(e.substr(e.size() - 2), " B") << e;
    EXPECT_EQ(manager.getSoundDuration("A"), 300);
    EXPECT_EQ(manager.getSoundDuration("B"), 700);
}

TEST_F(ExternalSound, RemovingASoundWhileItLoadsEndsTheLoadQuietly) {
    engine::test::writeFile(dir.path() / "tone.wav", engine::test::makeWavMs(1000));
    manager.addExternalSound(url("tone.wav"), "Tone");
    // One frame delivers the first of four pieces, so the removal falls in the middle of the load.
    frames(1);
    manager.removeSound("Tone");
    take();
    // Longer than the three remaining pieces would take, so a load still running would show up.
    frames(10);
    EXPECT_TRUE(take().empty());
}

// Shows the rules for a URL: the scheme matches in either case, percent escapes are decoded, query
// and fragment are cut off, and the host must be absent or localhost.
TEST(FileUrl, LocalPathsAreTakenFromFileUrlsOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"file:///tmp/a.wav", "/tmp/a.wav"},
        {"file:///tmp/with%20space.ogg", "/tmp/with space.ogg"},
        {"FILE:///x.wav", "/x.wav"},
        {"file://localhost/srv/s.wav", "/srv/s.wav"},
        {"file:///a.wav?query#part", "/a.wav"},
        {"file://otherhost/s.wav", ""},
        {"http://127.0.0.1/s.wav", ""},
        {"/plain/path.wav", ""},
        {"", ""},
    };
    for (const auto& [url, path] : cases)
        EXPECT_EQ(filePathOfUrl(url), path) << url;
}

}  // namespace
}  // namespace nimbrel
