/*
 * Exercises SoundManager, which keeps sounds under unique names and plays, pauses, stops, fades
 * and mutes them by name. Most tests register clips of a chosen length with add(), advance the
 * loop with frames(), and compare the event texts from take() with an exact list, so the order of
 * events counts as well as their number. A frame lasts 1000/60 ms, about 16.67 ms, and the frame
 * counts are worked out from the clip lengths. Registering a sound reports an event too, which is
 * why many tests call take() once before they begin.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "src/GameContext.h"
#include "src/sounds/SoundManager.h"
#include "tests/src/sounds/SoundTestFixture.h"

namespace nimbrel {
namespace {

using test::SoundFixture;
using Events = SoundFixture::Events;

TEST(SoundManagerSingleton, ThereIsOneManagerAndNoOtherWayToMakeOne) {
    engine::Application app(
        std::make_unique<engine::HeadlessPlatform>(std::make_unique<engine::NullRenderer>()));
    GameContext context(app);
    // Keeps this context current until the test ends, so it covers both the creation and the
    // destruction of the manager.
    const GameContext::Scope current(context);
    SoundManager& first = SoundManager::getInstance();
    EXPECT_EQ(&first, &SoundManager::getInstance());
    // The constructor can be called, so direct use is refused at run time by an exception and not
    // by the compiler.
    try {
        SoundManager other;
        FAIL() << "constructed directly";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Error: Use SoundManager.getInstance() instead of the new keyword.");
    }
    // Destroys the instance while the application and the context still exist; as locals they go
    // away only at the end of the body.
    SoundManager::destroyInstance();
}

TEST_F(SoundFixture, RegisteringANameTwiceKeepsTheFirstSound) {
    add("A", 300);
    EXPECT_FALSE(manager.addPreloadedSound(audio.clipOfLength(900), "A"));
    // Counts calls of the factory, to show whether a refused registration still made a clip.
    int made = 0;
    const SoundManager::SoundType type = [&] {
        ++made;
        return audio.clipOfLength(500);
    };
    EXPECT_FALSE(manager.addLibrarySound(type, "A"));
    // The name is checked before the factory is called, so a duplicate makes no clip.
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(manager.addLibrarySound(type, "B"));
    EXPECT_EQ(made, 1);
    // A null clip and a factory that throws AudioError are both refused with false; the exception
    // does not reach the caller.
    EXPECT_FALSE(manager.addPreloadedSound(nullptr, "C"));
    EXPECT_FALSE(manager.addLibrarySound(
        []() -> std::shared_ptr<const engine::AudioClip> { throw engine::AudioError("unreadable"); }, "D"));

    EXPECT_EQ(manager.getSoundDuration("A"), 300);
    EXPECT_EQ(manager.getSoundDuration("B"), 500);
    // The table keeps the order of registration and holds nothing for the refused names.
    ASSERT_EQ(manager.sounds().size(), 2u);
    EXPECT_EQ(manager.sounds()[0]->name(), "A");
    EXPECT_EQ(manager.sounds()[1]->name(), "B");
    // Refused registrations report no event.
    EXPECT_EQ(take(), (Events{"sound.item.added A", "sound.item.added B"}));

    const auto& item = *manager.getSoundItem("A");  // the initial values
    EXPECT_TRUE(item.paused());
    EXPECT_FALSE(item.pausedByAll());
    EXPECT_FALSE(item.muted());
    EXPECT_EQ(item.position(), 0);
    EXPECT_EQ(item.volume(), 1);
    EXPECT_EQ(item.savedVolume(), 1);
    EXPECT_EQ(item.loops(), 0);
    EXPECT_FALSE(item.channel().playing());
}

TEST_F(SoundFixture, PlayingASoundThatPlaysNeitherRestartsItNorChangesItsVolume) {
    add("Score", 1000);
    take();
    manager.playSound("Score", 0.5);
    frames(12);  // 200 ms
    manager.playSound("Score", 0.9);
    // The first play goes on undisturbed. The tolerance allows for rounding when frame times are
    // added up.
    EXPECT_NEAR(manager.getSoundPosition("Score"), 200, 1e-6);
    EXPECT_EQ(manager.getSoundVolume("Score"), 0.5);
    EXPECT_EQ(manager.getSoundItem("Score")->channel().volume(), 0.5);
    // The second call still reports a start, although nothing about the playback changed.
    EXPECT_EQ(take(), (Events{"sound.item.play.start Score", "sound.item.play.start Score"}));
    // 12 + 47 = 59 frames. Had the second call restarted the sound, it would end at 1200 ms
    // instead.
    frames(47);  // 983 ms
    EXPECT_TRUE(take().empty());
    frames(1);  // the first play ends at 1000 ms
    EXPECT_EQ(take(), (Events{"sound.item.play.complete Score"}));
}

TEST_F(SoundFixture, PauseKeepsThePositionAndPlayGoesOnFromIt) {
    add("A", 1000);
    take();
    manager.playSound("A");
    // 30 frames are 500 ms, half of the clip.
    frames(30);
    manager.pauseSound("A");
    EXPECT_TRUE(manager.isSoundPaused("A"));
    EXPECT_EQ(manager.getSoundItem("A")->position(), 500);
    // Time that passes during the pause must not move the position.
    frames(30);
    EXPECT_EQ(manager.getSoundPosition("A"), 500);
    manager.playSound("A");
    // 15 frames add 250 ms to the 500 ms kept by the pause.
    frames(15);
    EXPECT_NEAR(manager.getSoundPosition("A"), 750, 1e-6);
    EXPECT_EQ(take(), (Events{"sound.item.play.start A", "sound.item.pause A", "sound.item.play.start A"}));
    frames(14);  // 500 ms of the second play, less one frame
    EXPECT_TRUE(take().empty());
    frames(1);
    EXPECT_EQ(take(), (Events{"sound.item.play.complete A"}));
}

TEST_F(SoundFixture, StopThenPlayAndPlayAfterTheEndBothStartFromTheBeginning) {
    add("Flap", 600);
    take();
    manager.playSound("Flap");
    frames(24);  // 400 ms
    // Unlike a pause, a stop puts the position back to 0.
    manager.stopSound("Flap");
    EXPECT_TRUE(manager.isSoundPaused("Flap"));
    EXPECT_EQ(manager.getSoundPosition("Flap"), 0);
    manager.playSound("Flap");
    EXPECT_EQ(manager.getSoundPosition("Flap"), 0);
    // Had the play gone on from 400 ms, the completion would have come after 12 frames and not
    // after 36.
    frames(36);  // a whole 600 ms again
    EXPECT_EQ(take(), (Events{"sound.item.play.start Flap", "sound.item.stop Flap",
                              "sound.item.play.start Flap", "sound.item.play.complete Flap"}));
    // A sound that ran to its end counts as paused at position 0, so the next play starts over.
    EXPECT_TRUE(manager.isSoundPaused("Flap"));
    EXPECT_EQ(manager.getSoundPosition("Flap"), 0);
    manager.playSound("Flap");
    frames(6);
    EXPECT_NEAR(manager.getSoundPosition("Flap"), 100, 1e-6);
}

TEST_F(SoundFixture, StartTimeAndRepeatCountSetWhereAndHowLongItPlays) {
    struct Case {
        // Both in milliseconds, and fractions are allowed.
        double ms, start;
        // How often the sound plays in all, with 0 and 1 both meaning once: 100.5 ms with 3 lasts
        // 301.5 ms. Each repeat begins at the start time again, so 300 ms from 99 with 2 lasts 2 *
        // 201 = 402 ms.
        std::int32_t loops;
        // The playing time divided by the frame length and rounded up: 601 / 16.67 = 36.06, so
        // frame 37.
        int completionFrame;
    };
    // Each ends a millisecond past a frame, so the frame is the next one: 601, 301.5, 301, 402 ms.
    const std::vector<Case> cases = {
        {1001, 400, 0, 37}, {100.5, 0, 3, 19}, {301, 0, 1, 19}, {300, 99, 2, 25}};
    for (const Case& c : cases) {
        // Frees the name S, which could not be registered a second time otherwise.
        manager.removeAllSounds();
        add("S", c.ms);
        take();
        const long begin = app->frameCount();
        manager.playSound("S", 1, c.start, c.loops);
        EXPECT_EQ(manager.getSoundItem("S")->loops(), c.loops);
        EXPECT_EQ(manager.getSoundItem("S")->startTime(), c.start);
        EXPECT_EQ(manager.getSoundPosition("S"), c.start);
        // Two events are the start and the completion. The limit of 200 frames ends the wait if
        // the completion does not come.
        while (events.size() < 2 && app->frameCount() - begin < 200)
            frames(1);
        EXPECT_EQ(app->frameCount() - begin, c.completionFrame) << c.ms << " " << c.start << " " << c.loops;
    }
}

TEST_F(SoundFixture, TheMusicLoopsByBeingPlayedAgainFromItsCompletion) {
    add("BackGroundSound", 300);
    std::vector<long> completions;
    // Playing a sound again from inside its own completion event must work, because by then it
    // already counts as ended.
    manager.addEventListener(SoundManagerEvent::SOUND_ITEM_PLAY_COMPLETE, [&](engine::Event& e) {
        auto item = e.as<SoundManagerEvent>()->soundItem();
        ASSERT_TRUE(item);
        if (item->name() != "BackGroundSound") return;
        completions.push_back(app->frameCount());
        manager.playSound("BackGroundSound", 1);
    });
    manager.playSound("BackGroundSound", 1);
    // One frame more than three passes of 18 frames, which leaves the fourth pass one frame in.
    frames(55);
    // Completions lie exactly 18 frames apart, 300 ms, so restarting from the listener loses no
    // time between passes.
    EXPECT_EQ(completions, (std::vector<long>{17, 35, 53}));  // frame counts seen in turns 18, 36, 54
    EXPECT_FALSE(manager.isSoundPaused("BackGroundSound"));
    EXPECT_NEAR(manager.getSoundPosition("BackGroundSound"), 1000.0 / 60, 1e-6);
}

TEST_F(SoundFixture, PauseAllWithItsDefaultsMarksOnlyWhatPlayedAndPlayAllCanResumeJustThat) {
    // The three sounds stand for the three cases: playing, not yet played, and paused on its own.
    add("Music", 10000);
    add("Idle", 10000);
    add("Held", 10000);
    manager.playSound("Music");
    manager.playSound("Held");
    frames(6);
    manager.pauseSound("Held");
    take();

    manager.pauseAllSounds();
    // One event reports the whole operation; there is none for the single sound it paused.
    EXPECT_EQ(take(), (Events{"pause.all -"}));
    EXPECT_TRUE(manager.isSoundPausedByAll("Music"));
    EXPECT_FALSE(manager.isSoundPausedByAll("Idle"));
    EXPECT_FALSE(manager.isSoundPausedByAll("Held"));
    EXPECT_TRUE(manager.isSoundPaused("Music"));
    const double musicAt = manager.getSoundPosition("Music");

    frames(30);
    // With these arguments only sounds that carry the mark are played, and playing them takes the
    // mark away. Held was paused before pauseAllSounds and stays paused.
    manager.playAllSounds(true, true);
    EXPECT_EQ(take(), (Events{"play.all -"}));
    EXPECT_FALSE(manager.isSoundPaused("Music"));
    EXPECT_FALSE(manager.isSoundPausedByAll("Music"));
    // No frame has run since the call, so the sound must stand exactly where it was paused.
    EXPECT_EQ(manager.getSoundPosition("Music"), musicAt);
    EXPECT_TRUE(manager.isSoundPaused("Idle"));
    EXPECT_TRUE(manager.isSoundPaused("Held"));

    manager.pauseAllSounds(true, false);  // everything, nothing marked
    for (const auto& item : manager.sounds()) {
        EXPECT_TRUE(item->paused()) << item->name();
        EXPECT_FALSE(item->pausedByAll()) << item->name();
    }
    // Without arguments the mark plays no part: every registered sound starts, even Idle, which
    // had not been played before.
    manager.playAllSounds();
    for (const auto& item : manager.sounds())
        EXPECT_FALSE(item->paused()) << item->name();
}

TEST_F(SoundFixture, StopAllStopsWhatPlaysAndMarksIt) {
    add("A", 1000);
    add("B", 1000);
    take();
    manager.playSound("A", 0.4);
    frames(30);
    manager.stopAllSounds();
    EXPECT_EQ(take(), (Events{"sound.item.play.start A", "stop.all -"}));
    // A stop sets the same mark as a pause does, so playAllSounds can later pick out what was
    // playing.
    EXPECT_TRUE(manager.isSoundPausedByAll("A"));
    EXPECT_FALSE(manager.isSoundPausedByAll("B"));
    EXPECT_EQ(manager.getSoundPosition("A"), 0);
    // 60 frames are 1000 ms, well past the 500 ms that A had left.
    frames(60);
    EXPECT_TRUE(take().empty());  // no completion after a stop
    manager.playAllSounds(true, true);
    EXPECT_FALSE(manager.isSoundPaused("A"));
    EXPECT_TRUE(manager.isSoundPaused("B"));
    EXPECT_EQ(manager.getSoundVolume("A"), 0.4);  // at its current volume
}

TEST_F(SoundFixture, AFadeMovesTheVolumeAndCompletesOnce) {
    add("Wind", 10000);
    manager.playSound("Wind", 1);
    take();
    // The length of a fade is given in seconds, while positions and clip lengths are in
    // milliseconds.
    manager.fadeSound("Wind", 0.2, 1.0);
    EXPECT_EQ(take(), (Events{"sound.item.fade Wind"}));
    frames(31);  // the first frame moves no clock time: 0.5 s
    // Halfway from 1 to 0.2 is 0.6. One frame changes the volume by 0.8 / 60 = 0.013, so the
    // tolerance covers about one frame either way.
    EXPECT_NEAR(manager.getSoundVolume("Wind"), 0.6, 0.02);
    EXPECT_NEAR(manager.getSoundItem("Wind")->channel().volume(), 0.6, 0.02);
    frames(40);
    EXPECT_EQ(take(), (Events{"sound.item.fade.complete Wind"}));
    EXPECT_DOUBLE_EQ(manager.getSoundVolume("Wind"), 0.2);
    // Without the stop argument the sound plays on at the volume it faded to.
    EXPECT_FALSE(manager.isSoundPaused("Wind"));

    // The last argument stops the sound when the fade ends. The event list below shows that this
    // stop is not reported separately.
    manager.fadeSound("Wind", 0, 0.5, true);
    frames(40);
    EXPECT_EQ(take(), (Events{"sound.item.fade Wind", "sound.item.fade.complete Wind"}));
    EXPECT_TRUE(manager.isSoundPaused("Wind"));
    EXPECT_EQ(manager.getSoundPosition("Wind"), 0);
}

TEST_F(SoundFixture, AStopAtEndFadeOnASoundStoppedAndPlayedAgainNeverStopsIt) {
    add("Score", 10000);
    manager.playSound("Score");
    manager.fadeSound("Score", 0, 1, true);
    frames(20);
    // The stop has to end the fade as well. A fade left running would lower the new play's volume
    // and stop it when it finished.
    manager.stopSound("Score");
    manager.playSound("Score", 0.8);
    take();
    // Three seconds, far longer than the fade had left.
    frames(180);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(manager.isSoundPaused("Score"));
    EXPECT_EQ(manager.getSoundVolume("Score"), 0.8);
    EXPECT_FALSE(manager.getSoundItem("Score")->fading());
}

TEST_F(SoundFixture, APausedFadeWaitsForThePlayThatResumesIt) {
    // Long enough that neither sound ends during the test, which would add completion events.
    add("A", 20000);
    add("B", 20000);
    for (const char* name : {"A", "B"}) {
        manager.playSound(name, 1);
        manager.fadeSound(name, 0, 1);
    }
    // As the first frame moves no clock time, the fades have run for 15 frames, 0.25 s of their 1
    // s.
    frames(16);
    manager.pauseSound("A");         // its fade waits
    manager.pauseSound("B", false);  // its fade goes on
    take();
    // Two seconds are more than the 0.75 s left, so the fade of B completes while its sound is
    // paused.
    frames(120);
    EXPECT_EQ(take(), (Events{"sound.item.fade.complete B"}));
    EXPECT_TRUE(manager.getSoundItem("A")->fading());
    manager.playSound("A", 1, 0, 0, false);  // played without resuming the fade
    take();
    // A plays for two seconds and its waiting fade still does not move.
    frames(120);
    EXPECT_TRUE(take().empty());
    // The fade resumes only with a play that allows it, which is the default. The remaining 0.75 s
    // are 45 frames, within the 60 below.
    manager.pauseSound("A");
    manager.playSound("A");
    take();
    frames(60);
    EXPECT_EQ(take(), (Events{"sound.item.fade.complete A"}));
    EXPECT_EQ(manager.getSoundVolume("A"), 0);
}

TEST_F(SoundFixture, RequestsNamingAnUnknownSoundDoNothing) {
    add("Known", 500);
    take();
    const std::vector<std::function<void()>> requests = {
        [&] { manager.playSound("Nope", 0.3, 10, 2); },
        [&] { manager.pauseSound("Nope"); },
        [&] { manager.stopSound("Nope"); },
        [&] { manager.fadeSound("Nope", 0.5, 1, true); },
        [&] { manager.setSoundVolume("Nope", 0.1); },
        [&] { manager.muteSoundByName("Nope"); },
        [&] { manager.unMuteSoundByName("Nope"); },
        [&] { manager.removeSound("Nope"); },
    };
    for (const auto& request : requests)
        request();
    // Gives a fade or play started by mistake the time to report something.
    frames(60);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(manager.getSoundItem("Nope"), nullptr);
    EXPECT_EQ(manager.getSoundVolume("Nope"), 0);
    EXPECT_EQ(manager.getSoundPosition("Nope"), 0);
    EXPECT_EQ(manager.getSoundDuration("Nope"), 0);
    // False is returned for an unknown name as well as for a playing sound; getSoundItem returning
    // null tells the two apart.
    EXPECT_FALSE(manager.isSoundPaused("Nope"));
    EXPECT_FALSE(manager.isSoundPausedByAll("Nope"));
    ASSERT_EQ(manager.sounds().size(), 1u);
    // The sound that is registered keeps its initial state.
    EXPECT_TRUE(manager.isSoundPaused("Known"));
    EXPECT_EQ(manager.getSoundVolume("Known"), 1);
}

TEST_F(SoundFixture, WithAllMutedANewSoundIsSilentAndUnmutingGivesItItsSavedVolume) {
    manager.muteAllSounds();
    EXPECT_TRUE(manager.areAllMuted());
    add("Late", 500);
    const auto& late = *manager.getSoundItem("Late");
    EXPECT_TRUE(late.muted());
    EXPECT_EQ(late.volume(), 0);
    // Saved as 0, not as the usual 1, so unmuting gives back 0 and the sound stays silent.
    EXPECT_EQ(late.savedVolume(), 0);
    manager.unmuteAllSounds();
    EXPECT_FALSE(manager.areAllMuted());
    EXPECT_FALSE(late.muted());
    EXPECT_EQ(late.volume(), 0);
    EXPECT_EQ(take(), (Events{"mute.all -", "sound.item.added Late", "unmute.all -"}));
}

TEST_F(SoundFixture, MutingKeepsVolumesForTheUnmuteAndKeepsPlaysSilent) {
    add("A", 5000);
    add("B", 5000);
    manager.playSound("A", 0.7);
    manager.muteAllSounds();
    // The reported volume drops to 0 as well, and the 0.7 is held as the saved volume.
    EXPECT_EQ(manager.getSoundVolume("A"), 0);
    EXPECT_EQ(manager.getSoundItem("A")->channel().volume(), 0);
    manager.muteAllSounds();  // a second mute keeps the saved volumes
    // Volumes given while all is muted are not heard but are kept for the unmute: B comes back
    // with 0.6, and A with 0.5 instead of its earlier 0.7.
    manager.playSound("B", 0.6);
    manager.setSoundVolume("A", 0.5);
    EXPECT_EQ(manager.getSoundItem("B")->channel().volume(), 0);
    EXPECT_EQ(manager.getSoundItem("A")->channel().volume(), 0);
    manager.unmuteAllSounds();
    EXPECT_EQ(manager.getSoundVolume("A"), 0.5);
    EXPECT_EQ(manager.getSoundVolume("B"), 0.6);
    EXPECT_EQ(manager.getSoundItem("B")->channel().volume(), 0.6);

    manager.muteSoundByName("A");
    EXPECT_TRUE(manager.getSoundItem("A")->muted());
    EXPECT_EQ(manager.getSoundVolume("A"), 0);
    manager.unMuteSoundByName("A");
    EXPECT_FALSE(manager.getSoundItem("A")->muted());
    // Unmuting by name sets full volume. The 0.5 from before is not restored, unlike with
    // unmuteAllSounds.
    EXPECT_EQ(manager.getSoundVolume("A"), 1);
}

TEST_F(SoundFixture, SetVolumeActsAtOnceAndOnAnIdleSoundOnlyUntilTheNextPlay) {
    add("Wind", 5000);
    manager.playSound("Wind", 0.1);
    manager.setSoundVolume("Wind", 0.35);
    EXPECT_EQ(manager.getSoundItem("Wind")->channel().volume(), 0.35);
    // Without a mute, setSoundVolume leaves the saved volume at the value of the last play.
    EXPECT_EQ(manager.getSoundItem("Wind")->savedVolume(), 0.1);
    manager.stopSound("Wind");
    manager.setSoundVolume("Wind", 0.9);
    EXPECT_EQ(manager.getSoundVolume("Wind"), 0.9);
    // The volume passed to playSound replaces the 0.9 set while the sound was idle.
    manager.playSound("Wind", 0.2);
    EXPECT_EQ(manager.getSoundVolume("Wind"), 0.2);
    EXPECT_EQ(manager.getSoundItem("Wind")->channel().volume(), 0.2);
}

TEST_F(SoundFixture, HostileVolumesAndLengthsAreHeldToWhatMakesSense) {
    add("A", 400);
    // Pairs of the volume asked for and the one kept: values are limited to the range 0 to 1, and
    // NaN becomes 0.
    const std::vector<std::pair<double, double>> volumes = {{std::nan(""), 0}, {-1, 0},        {2.5, 1},
                                                            {INFINITY, 1},     {-INFINITY, 0}, {0.3, 0.3}};
    for (const auto& [asked, kept] : volumes) {
        // Without the stop, playSound would leave the volume of the playing sound as it is, and
        // the value asked for would not be tested.
        manager.stopSound("A");
        manager.playSound("A", asked);
        EXPECT_EQ(manager.getSoundVolume("A"), kept) << asked;
        EXPECT_EQ(manager.getSoundItem("A")->channel().volume(), kept) << asked;
        manager.setSoundVolume("A", asked);
        EXPECT_EQ(manager.getSoundVolume("A"), kept) << asked;
    }
    manager.stopSound("A");
    manager.playSound("A", 1, std::nan(""));  // no usable start time: from the start
    EXPECT_EQ(manager.getSoundPosition("A"), 0);
    take();
    manager.fadeSound("A", 0.5, -3);  // a negative length fades at the next frame
    // Two frames, because the first moves no clock time for a new fade.
    frames(2);
    EXPECT_EQ(take(), (Events{"sound.item.fade A", "sound.item.fade.complete A"}));
    EXPECT_EQ(manager.getSoundVolume("A"), 0.5);
}

TEST_F(SoundFixture, RemovingASoundStopsItAndFreesItsName) {
    add("A", 300);
    manager.playSound("A");
    // Holding the item keeps it alive after the removal, so its state can be read. It also means
    // that the new item below cannot get the same address, which the last comparison relies on.
    auto item = manager.getSoundItem("A");
    take();
    manager.removeSound("A");
    // The removal is the single event, although the sound was playing and is stopped by it.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].type(), SoundManagerEvent::SOUND_ITEM_REMOVED);
    EXPECT_EQ(received[0].soundItem(), item);
    EXPECT_TRUE(item->paused());
    EXPECT_TRUE(manager.sounds().empty());
    take();
    // 500 ms, longer than the whole clip, so a sound still playing would report its completion.
    frames(30);
    EXPECT_TRUE(take().empty());
    add("A", 100);
    EXPECT_NE(manager.getSoundItem("A"), item);
}

TEST_F(SoundFixture, RemoveAllEmptiesTheTableWhilePlayingSoundsPlayOn) {
    add("Playing", 300);
    add("Idle", 300);
    manager.playSound("Playing");
    take();
    manager.removeAllSounds();
    EXPECT_EQ(take(), (Events{"removed.all -"}));
    EXPECT_TRUE(manager.sounds().empty());
    EXPECT_EQ(manager.getSoundItem("Playing"), nullptr);
    // The sound is no longer in the table, so stopping all sounds does not reach it. This differs
    // from removeSound, which stops the sound it removes.
    manager.stopAllSounds();
    take();
    // 18 frames are 300 ms, the full clip; its completion is still reported under its old name.
    frames(18);
    EXPECT_EQ(take(), (Events{"sound.item.play.complete Playing"}));
}

}  // namespace
}  // namespace nimbrel
