/*
 * Tests the silent audio backend, which plays nothing but keeps time on the application's clock. A
 * clip's play returns a channel whose position follows that clock and whose completion is
 * delivered during a turn of the loop. As the loop is stepped, the tests can name the exact frame
 * in which a sound ends. Other tests cover the ways a playback ends without a completion: a stop,
 * a destroyed channel or a backend that is gone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/Application.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/OpenAudio.h"
#include "tests/engine/audio/TestWav.h"

namespace engine {
namespace {

// The backend is built on the application, so the member order matters: app is made first and
// destroyed last.
struct NullBackendFixture : ::testing::Test {
    std::unique_ptr<Application> app = std::make_unique<Application>(
        std::make_unique<HeadlessPlatform>(std::make_unique<NullRenderer>()), 1, 1'700'000'000.0);
    std::unique_ptr<NullAudioBackend> backend = std::make_unique<NullAudioBackend>(*app);

    // Steps until `done` or `limit` frames; returns the frame count at which `done` held.
    template <class Pred>
    long stepUntil(Pred done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i)
            app->stepFrame();
        return app->frameCount();
    }
};

TEST_F(NullBackendFixture, APlaybackEndsWhenItsLengthTimesItsRepeatsHasPassedOnTheClock) {
    struct Case {
        double durationMs, startMs;
        int repeats;
        long frame;  // the frame (of 1000/60 ms) whose turn delivers the completion
    };
    // The frame is the playing time divided by 1000/60 ms, so 100 ms end on frame 6. Each run
    // starts again at startMs, which makes two runs from 50 last 2 * 50 ms.
    const std::vector<Case> cases = {
        {100, 0, 1, 6},    // 100 ms
        {100, 0, 0, 6},    // 0 plays once too
        {100, 0, 3, 18},   // 300 ms
        {100, 50, 2, 6},   // two runs of 50 ms
        {100, 250, 1, 1},  // starting past the end: nothing to play, ends on the next turn
        {1000, 0, 1, 60},
    };
    for (const Case& c : cases) {
        // A new application for each case, hiding the fixture's, so that the frame count starts
        // from zero.
        auto app = std::make_unique<Application>(
            std::make_unique<HeadlessPlatform>(std::make_unique<NullRenderer>()), 1, 0.0);
        NullAudioBackend audio(*app);
        int completions = 0;
        PlayRequest r;
        r.startMs = c.startMs;
        r.repeatCount = c.repeats;
        r.onComplete = [&] { ++completions; };
        // The channel has to be kept, because destroying it would cancel the completion.
        auto channel = audio.clipOfLength(c.durationMs)->play(r);
        EXPECT_TRUE(channel->playing());
        // Stops one frame short, so that the next step shows the completion comes neither early
        // nor late.
        app->runFrames(static_cast<int>(c.frame - 1));
        EXPECT_EQ(completions, 0) << c.durationMs << "/" << c.startMs << "/" << c.repeats;
        app->stepFrame();
        EXPECT_EQ(completions, 1) << c.durationMs << "/" << c.startMs << "/" << c.repeats;
        EXPECT_FALSE(channel->playing());
        app->runFrames(60);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(NullBackendFixture, PositionRunsWithTheClockWithinEachRunAndStandsStillWhenStopped) {
    PlayRequest r;
    r.startMs = 200;
    r.repeatCount = 2;
    bool completed = false;
    r.onComplete = [&] { completed = true; };
    auto channel = backend->clipOfLength(1000)->play(r);
    EXPECT_DOUBLE_EQ(channel->positionMs(), 200);
    app->runFrames(30);  // 500 ms
    EXPECT_NEAR(channel->positionMs(), 700, 1e-6);
    // 66 frames are 1100 ms. The first run from 200 to 1000 took 800 of them, and the second has
    // gone 300 ms on from 200, which gives 500.
    app->runFrames(36);  // 1100 ms: 300 ms into the second run
    EXPECT_NEAR(channel->positionMs(), 500, 1e-6);
    channel->stop();
    app->runFrames(120);
    EXPECT_NEAR(channel->positionMs(), 500, 1e-6);
    EXPECT_FALSE(completed);
    EXPECT_EQ(backend->activeChannels(), 0u);
}

TEST_F(NullBackendFixture, DestroyingAChannelEndsItWithoutACompletion) {
    bool completed = false;
    PlayRequest r;
    r.onComplete = [&] { completed = true; };
    auto channel = backend->clipOfLength(50)->play(r);
    channel.reset();
    // Ten frames are about 167 ms, well past the 50 ms the sound would have lasted.
    app->runFrames(10);
    EXPECT_FALSE(completed);
}

TEST_F(NullBackendFixture, ACompletionThatRestartsTheSoundDoesNotSpinWithinATurn) {
    auto clip = backend->clipOfLength(0);
    std::unique_ptr<AudioChannel> channel;
    std::vector<long> frames;
    // Held in a std::function so that it can name itself as the next playback's completion.
    std::function<void()> replay = [&] {
        frames.push_back(app->frameCount());
        PlayRequest r;
        r.onComplete = replay;
        channel = clip->play(r);  // replaces the finished channel from inside its callback
    };
    replay();
    app->runFrames(3);
    // The first 0 is the direct call before the loop runs. The second comes from the first turn,
    // whose completions are delivered before the frame is counted. After that there is one replay
    // per turn, even though the clip has no length.
    EXPECT_EQ(frames, (std::vector<long>{0, 0, 1, 2}));
}

TEST_F(NullBackendFixture, DecodingReadsTheRealDurationAndRejectsOtherData) {
    EXPECT_DOUBLE_EQ(backend->decode(test::makeWavMs(250))->durationMs(), 250.0);
    const std::vector<std::uint8_t> junk(64, 1);
    EXPECT_THROW(backend->decode(junk), AudioError);
    test::TempDir dir("nullaudio");
    test::writeFile(dir.path() / "a.wav", test::makeWavMs(125));
    EXPECT_DOUBLE_EQ(backend->load(dir.path() / "a.wav")->durationMs(), 125.0);
    EXPECT_THROW(backend->load(dir.path() / "missing.wav"), AudioError);
}

TEST_F(NullBackendFixture, VolumeIsClampedToTheUnitRange) {
    PlayRequest r;
    r.volume = 3;
    auto channel = backend->clipOfLength(100)->play(r);
    EXPECT_EQ(channel->volume(), 1.0);
    channel->setVolume(-0.5);
    EXPECT_EQ(channel->volume(), 0.0);
    channel->setVolume(0.25);
    EXPECT_EQ(channel->volume(), 0.25);
}

TEST_F(NullBackendFixture, AClipOutlivingItsBackendPlaysNothingAndNeverCompletes) {
    auto clip = backend->clipOfLength(50);
    // Still playing when the backend goes, and destroyed only at the end of the test, so the
    // channel has to cope with outliving its backend as well.
    auto early = clip->play({});
    backend.reset();
    bool completed = false;
    PlayRequest r;
    r.onComplete = [&] { completed = true; };
    auto late = clip->play(r);
    app->runFrames(20);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(late->playing());
}

TEST_F(NullBackendFixture, SteppedRunsGetTheNullBackend) {
    // The fixture's application is a stepped one. Sound played in real time would not keep to its
    // clock.
    EXPECT_EQ(openAudioBackend(*app)->name(), "null");
}

}  // namespace
}  // namespace engine
