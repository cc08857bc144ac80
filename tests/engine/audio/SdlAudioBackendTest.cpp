/*
 * Tests the SDL2_mixer backend on a loop that runs in real time. Sounds end on the mixer's audio
 * thread, while completions have to arrive on the loop's thread, so each test starts playbacks and
 * then lets the loop run for a while. Because real time is involved, the checks use generous
 * margins and deadlines. One group has SDL write the mix to a file, so that the volume can be
 * measured from the samples.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "engine/app/Application.h"
#include "engine/audio/OpenAudio.h"
#include "engine/audio/SdlAudioBackend.h"
#include "tests/engine/audio/TestWav.h"

// Real output through SDL2_mixer on SDL's "dummy" audio driver, which mixes on an audio thread
// in real time without a sound card.

namespace engine {
namespace {

// The deadline timer is declared after the application whose timer queue it uses, so it is
// destroyed first.
struct SdlBackendFixture : ::testing::Test {
    std::unique_ptr<Application> app;
    std::unique_ptr<Timer> deadline;

    void SetUp() override {
        // Set before a test opens a backend, because SDL picks its driver from the environment
        // when audio starts.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Without the extra arguments of the stepped tests the application runs on real time.
        app = std::make_unique<Application>(
            std::make_unique<HeadlessPlatform>(std::make_unique<NullRenderer>()));
    }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
    // Runs the real-time loop until exit() or `ms` milliseconds.
    void runFor(double ms) {
        // Kept in a member, since a timer that is destroyed no longer fires.
        deadline = std::make_unique<Timer>(app->timers(), ms, [this] { app->exit(); });
        deadline->start();
        app->run();
    }
};

TEST_F(SdlBackendFixture, ThePlaybackEndIsDeliveredOnTheLoopsThreadAfterTheSoundsLength) {
    SdlAudioBackend audio(*app);
    auto clip = audio.decode(test::makeWavMs(200));
    EXPECT_NEAR(clip->durationMs(), 200.0, 0.1);  // in the device's format now
    const auto loopThread = std::this_thread::get_id();
    std::thread::id completedOn;
    // Stays negative if no completion comes, which the assertion after the run checks first.
    double completedAt = -1;
    PlayRequest r;
    r.repeatCount = 2;
    r.onComplete = [&] {
        completedOn = std::this_thread::get_id();
        completedAt = app->clock().nowMs();
        app->exit();
    };
    const double start = app->clock().nowMs();
    auto channel = clip->play(r);
    EXPECT_TRUE(channel->playing());
    // The completion normally ends the run much earlier; 5 s only keep a failure from hanging.
    runFor(5000);
    ASSERT_GE(completedAt, 0) << "no completion within 5 s";
    EXPECT_EQ(completedOn, loopThread);
    EXPECT_GE(completedAt - start, 350.0);  // two runs of 200 ms, less a buffer of slack
    EXPECT_FALSE(channel->playing());
    // A finished playback reports its clip's full length as its position.
    EXPECT_DOUBLE_EQ(channel->positionMs(), clip->durationMs());
}

TEST_F(SdlBackendFixture, AStoppedOrDestroyedPlaybackReportsNoEnd) {
    SdlAudioBackend audio(*app);
    auto clip = audio.decode(test::makeWavMs(100));
    int completions = 0;
    PlayRequest r;
    r.onComplete = [&] { ++completions; };
    auto stopped = clip->play(r);
    auto destroyed = clip->play(r);
    // Only half of the 100 ms clip is left to play from here.
    r.startMs = 50;
    auto fromTheMiddle = clip->play(r);
    stopped->stop();
    destroyed.reset();
    // Long enough for all three to have ended, so a wrongly reported end would show up in the
    // count.
    runFor(600);
    EXPECT_EQ(completions, 1);  // only the one left playing
    EXPECT_FALSE(fromTheMiddle->playing());
}

// The loudest 16-bit sample SDL's "disk" driver wrote while `play` ran for `ms` milliseconds.
int loudestSampleWritten(const std::function<std::unique_ptr<AudioChannel>(AudioBackend&)>& play, double ms) {
    test::TempDir dir("disk");
    const std::string file = (dir.path() / "mix.raw").string();
    // Both variables have to be in place before the backend opens: SDL's disk driver writes the
    // mix to the file named by the second.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    Application app(std::make_unique<HeadlessPlatform>(std::make_unique<NullRenderer>()));
    {
        // The inner scope closes the mixer before the file is read, so that the output is
        // complete. The channel is declared after the backend and goes before it.
        SdlAudioBackend audio(app);
        auto channel = play(audio);
        Timer stop(app.timers(), ms, [&] { app.exit(); });
        stop.start();
        app.run();
    }
    unsetenv("SDL_DISKAUDIOFILE");
    const std::vector<std::uint8_t> mix = readAudioFile(file);
    int loudest = 0;
    // Joins two bytes, low one first, into a signed sample: FF FF becomes -1 and counts as 1.
    // Taking the absolute value as an int keeps -32768 from overflowing, and an odd last byte is
    // skipped.
    for (std::size_t i = 0; i + 1 < mix.size(); i += 2)
        loudest = std::max(loudest, std::abs(int(std::int16_t(mix[i] | mix[i + 1] << 8))));
    return loudest;
}

TEST(SdlBackendOutput, TheToneReachesTheDeviceAtTheVolumeAskedFor) {
    const auto tone = [](double volume) {
        return [volume](AudioBackend& audio) {
            PlayRequest r;
            r.volume = volume;
            // The clip is a temporary and is gone after this line, so the channel alone must keep
            // the sound playing.
            return audio.decode(test::makeWavMs(300))->play(r);
        };
    };
    // 250 ms is less than the tone's 300, so the sound is still playing when the run stops.
    const int full = loudestSampleWritten(tone(1.0), 250);
    const int quarter = loudestSampleWritten(tone(0.25), 250);
    const int silent = loudestSampleWritten(tone(0.0), 250);
    EXPECT_GT(full, 32767 * 0.3 * 0.8);  // the test tone peaks at 0.3 of full scale
    EXPECT_NEAR(quarter, full / 4.0, full * 0.05);
    EXPECT_EQ(silent, 0);
}

TEST_F(SdlBackendFixture, ManyPlaybacksAtOnceGrowTheMixersChannels) {
    SdlAudioBackend audio(*app);
    auto clip = audio.decode(test::makeWavMs(50));
    int completions = 0;
    PlayRequest r;
    r.onComplete = [&] { ++completions; };
    std::vector<std::unique_ptr<AudioChannel>> channels;
    // SDL_mixer starts with 8 channels, so 40 playbacks at once force the backend to allocate
    // more.
    for (int i = 0; i < 40; ++i)
        channels.push_back(clip->play(r));
    for (const auto& c : channels)
        EXPECT_TRUE(c->playing());
    runFor(800);
    EXPECT_EQ(completions, 40);
}

TEST_F(SdlBackendFixture, DecodesBothFormatsItIsGivenAndRejectsOthers) {
    SdlAudioBackend audio(*app);
    const std::vector<std::uint8_t> junk(64, 3);
    EXPECT_THROW(audio.decode(junk), AudioError);
    // 8-bit stereo behind an extra padded chunk: 11025 frames at 22050 Hz are still 500 ms after
    // conversion to the device's format.
    EXPECT_NEAR(audio.decode(test::makeWav({22050, 2, 8, 11025, true}))->durationMs(), 500.0, 0.1);
}

TEST_F(SdlBackendFixture, OnlyOneMixerBackendAtATime) {
    SdlAudioBackend audio(*app);
    EXPECT_THROW(SdlAudioBackend second(*app), AudioError);
}

TEST_F(SdlBackendFixture, RealTimeRunsGetTheMixerOrFallBackToTheNullBackend) {
    // The returned backend is a temporary and closes at the end of this statement, which frees the
    // mixer for the next attempt.
    EXPECT_EQ(openAudioBackend(*app)->name(), "SDL2_mixer");
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    auto fallback = openAudioBackend(*app);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fallback->name(), "null");
    EXPECT_NE(said.find("audio: "), std::string::npos);
    // Falling back is reported in a single line on stderr and does not throw.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(SdlBackendFixture, AClipOutlivingTheMixerPlaysNothing) {
    auto audio = std::make_unique<SdlAudioBackend>(*app);
    auto clip = audio->decode(test::makeWavMs(100));
    audio.reset();
    bool completed = false;
    PlayRequest r;
    r.onComplete = [&] { completed = true; };
    auto channel = clip->play(r);
    // Three times the clip's length, so a completion would have had time to arrive.
    runFor(300);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(channel->playing());
}

}  // namespace
}  // namespace engine
