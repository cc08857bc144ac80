#pragma once
// The player's bird as it is drawn: one frame-animation clip per kind of movement, exactly one
// shown at a time. It keeps the bird's mode, its commanded pitch and its facing and drives the
// clips; the gameplay screen moves and turns it (as the graphic of the raven's body).
//
// The clips are made with the raven and registered with the application's animation clock;
// they stay on it for the raven's life, except the eat and stall clips, which remove() takes off
// (a paused game) and resume() puts back.

#include <cstdint>
#include <memory>

#include "engine/anim/AnimationClock.h"
#include "engine/anim/Tween.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/MovieClip.h"

namespace nimbrel {

class Raven final : public engine::DisplayObjectContainer {
  public:
    explicit Raven(engine::AnimationClock& clock);
    ~Raven() override;

    // Every assignment hides all clips, rewinds the three dive clips and shows the mode's clip
    // (playing it for the dive, hop, walk and eat modes). MATE shows the stall clip looping,
    // raised and turned nose-up; only stopMating() undoes that. Unknown modes are only stored.
    std::uint32_t mode() const { return mode_; }
    void setMode(std::uint32_t mode);
    // Commanded pitch in whole degrees, negative nose up; setting it also sets the radians.
    std::int32_t angle() const { return angle_; }
    void setAngle(std::int32_t degrees);
    double angleInRadian() const { return angleInRadian_; }
    void setAngleInRadian(double radians) { angleInRadian_ = radians; }
    bool isDiving() const { return isDiving_; }
    void setIsDiving(bool v) { isDiving_ = v; }
    // 1 facing right, −1 facing left, 0 until first set. Turning from 1 to −1 mirrors the walk,
    // hop and eat clips; −1 to 1 puts them back; any other change only stores the value.
    std::int32_t ravenDirection() const { return ravenDirection_; }
    void setRavenDirection(std::int32_t direction);

    // Plays the crash clip (lets a game-over crash pose run on to its end).
    void reset();
    void startWalking();
    // Stops and rewinds the walk clip.
    void stopWalking();
    void startMating();
    void stopMating();
    // True when both the hop and the crash clips have run to their end.
    bool canWalk() const;
    void hopOnce();
    // Replays the crash clip from frame 0 unless a crash animation is still running.
    void startCrash();
    // The game-over crash: while falling (`landed` false) the crash clip loops; once landed it
    // sweeps frames 0 to 12 in one second and rests on frame 12.
    void gameEndCrash(bool landed);
    void startFlapping();
    void stopGlide();
    // Frames per second of the flight and stall clips.
    void changeRavenFlappingSpeed(std::uint32_t fps);
    // Wings sweep through frames 0 to 10 of the flight and stall clips and hold there.
    void startGlide();
    void remove();
    void resume();

    // The clips, for the screens that place the raven and for tests.
    engine::MovieClip& ravenFly() const { return *ravenFly_; }
    engine::MovieClip& ravenStall() const { return *ravenStall_; }
    engine::MovieClip& ravenDiveStart() const { return *ravenDiveStart_; }
    engine::MovieClip& ravenDive() const { return *ravenDive_; }
    engine::MovieClip& ravenDiveStop() const { return *ravenDiveStop_; }
    engine::MovieClip& ravenHop() const { return *ravenHop_; }
    engine::MovieClip& ravenCrash() const { return *ravenCrash_; }
    engine::MovieClip& ravenWalk() const { return *ravenWalk_; }
    engine::MovieClip& ravenEat() const { return *ravenEat_; }
    const std::shared_ptr<engine::Tween>& crashTween() const { return crashTween_; }
    const std::shared_ptr<engine::Tween>& glideTween() const { return glideTween_; }
    const std::shared_ptr<engine::Tween>& stallTween() const { return stallTween_; }

  private:
    std::shared_ptr<engine::MovieClip> makeClip(std::string_view prefix, double fps, bool loop, bool playing,
                                                bool visible, bool trimEnds = false);
    void raiseStall();
    std::shared_ptr<engine::Tween> sweep(engine::MovieClip& clip, int lastFrame, double seconds);
    void endGlideTweens();

    engine::AnimationClock& clock_;
    std::shared_ptr<engine::MovieClip> ravenFly_, ravenStall_, ravenDiveStart_, ravenDive_, ravenDiveStop_,
        ravenHop_, ravenCrash_, ravenWalk_, ravenEat_;
    bool isDiving_ = false;
    std::uint32_t mode_ = 1;
    std::int32_t angle_ = 0;
    double angleInRadian_ = 0;
    std::int32_t ravenDirection_ = 0;
    std::shared_ptr<engine::Tween> crashTween_, glideTween_, stallTween_;
};

}  // namespace nimbrel
