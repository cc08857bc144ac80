/*
 * Holds the raven's nine animation clips and shows the one that fits the current mode. The clips
 * stay on the animation clock even while hidden, so setMode mostly switches visibility, while
 * flapping, gliding, hopping and crashing are steered by their own methods. Glides and the final
 * crash use sweep, which drives a paused clip frame by frame through a tween. Such a tween must
 * leave the clock before its clip plays freely again, and before the raven is gone.
 */
#include "src/objects/Raven.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "src/Assets.h"
#include "src/GameConstants.h"

namespace nimbrel {

namespace {
using GC = GameConstants;

// For example, −45° gives about −0.785 radians.
constexpr double degrees(double d) {
    return d * std::numbers::pi / 180;
}
// The mating pose: nose up and the stall clip lifted so the flutter sits over the feet.
constexpr std::int32_t kMatingAngle = -45;
constexpr double kMatingRaise = -20;
// The game-over crash ends on this frame; the glide pose holds on that one.
constexpr int kCrashRestFrame = 12;
constexpr int kGlideHoldFrame = 10;
// Mirrored clips move right by their width plus this, so the art stays over the same spot.
constexpr double kMirrorShift = 30;
}  // namespace

Raven::Raven(engine::AnimationClock& clock) : clock_(clock) {
    // Drawing order, back to front: flight, stall, the dive clips, hop, walk, crash, eat.
    ravenFly_ = makeClip("FLIGHT/raven_fly_", 25, false, false, true);
    ravenStall_ = makeClip("STALL/raven_fly_stall_", 20, false, false, false);
    ravenDiveStart_ = makeClip("DIVE/Start/raven_fly_dive_", 10, false, false, true);
    ravenDive_ = makeClip("DIVE/Dive/raven_fly_dive_", 3, true, false, true);
    ravenDiveStop_ = makeClip("DIVE/Stop/raven_fly_dive_", 10, false, false, true);
    // Hop and crash are built playing, though hidden, so they can run to their end; canWalk and
    // startCrash wait for that.
    ravenHop_ = makeClip("HOP/raven_hop_v3_R_", 18, false, true, false);
    ravenWalk_ = makeClip("WALK/raven_walk_", 18, true, false, false);
    ravenCrash_ = makeClip("HIT/raven_hit_", 18, false, true, false, true);
    ravenEat_ = makeClip("EAT/raven_eat_", 20, true, false, false);
}

Raven::~Raven() {
    for (const auto* clip :
         {ravenFly_.get(), ravenStall_.get(), ravenDiveStart_.get(), ravenDive_.get(), ravenDiveStop_.get(),
          ravenHop_.get(), ravenCrash_.get(), ravenWalk_.get(), ravenEat_.get()})
        clock_.remove(clip);
    // The sweep tweens hold plain references to the clips, so none may stay on the clock after the
    // raven.
    for (const auto& t : {crashTween_, glideTween_, stallTween_})
        if (t) clock_.remove(t.get());
}

std::shared_ptr<engine::MovieClip> Raven::makeClip(std::string_view prefix, double fps, bool loop,
                                                   bool playing, bool visible, bool trimEnds) {
    auto frames = Assets::getRaven().textures(prefix);
    if (trimEnds) {
        // Trimming takes the first and the last frame, so three are needed to leave one; 14 frames
        // become 12.
        if (frames.size() < 3)
            throw std::runtime_error("raven atlas: too few frames for " + std::string(prefix));
        frames.pop_back();
        frames.erase(frames.begin());
    }
    if (frames.empty()) throw std::runtime_error("raven atlas: no frames for " + std::string(prefix));
    auto clip = std::make_shared<engine::MovieClip>(std::move(frames), fps);
    clip->setLoop(loop);
    if (!playing) clip->pause();
    clip->setVisible(visible);
    addChild(clip);
    clock_.add(clip);
    return clip;
}

void Raven::setMode(std::uint32_t mode) {
    mode_ = mode;
    // A mode outside FLY to MATE is stored, but the clip on show stays as it is.
    if (mode < GC::FLY || mode > GC::MATE) return;
    for (auto* clip :
         {ravenFly_.get(), ravenStall_.get(), ravenDiveStart_.get(), ravenDive_.get(), ravenDiveStop_.get(),
          ravenHop_.get(), ravenCrash_.get(), ravenWalk_.get(), ravenEat_.get()})
        clip->setVisible(false);
    // Rewinding here makes every dive phase start from its first frame.
    for (auto* dive : {ravenDiveStart_.get(), ravenDive_.get(), ravenDiveStop_.get()})
        dive->setCurrentFrame(0);

    auto showAndPlay = [](engine::MovieClip& clip) {
        clip.setVisible(true);
        clip.play();
    };
    switch (mode) {
        case GC::FLY:
            // Flight and stall are only shown here. Whether they flap or hold a glide is decided
            // by startFlapping and startGlide, and carries over between these modes.
            ravenFly_->setVisible(true);
            break;
        case GC::STALL:
            ravenStall_->setVisible(true);
            break;
        case GC::DIVE_START:
            showAndPlay(*ravenDiveStart_);
            break;
        case GC::DIVE:
            showAndPlay(*ravenDive_);
            break;
        case GC::DIVE_STOP:
            showAndPlay(*ravenDiveStop_);
            break;
        case GC::HOP:
            showAndPlay(*ravenHop_);
            break;
        case GC::CRASH:
            // Only shown; startCrash, reset or gameEndCrash sets the clip playing.
            ravenCrash_->setVisible(true);
            break;
        case GC::WALK:
            showAndPlay(*ravenWalk_);
            break;
        case GC::EAT:
            showAndPlay(*ravenEat_);
            break;
        case GC::MATE:
            ravenStall_->setVisible(true);
            // Raises and tilts the raven without starting the flutter, which startMating adds.
            // Leaving this mode does not undo the pose; stopMating does.
            raiseStall();
            break;
        default:
            break;
    }
}

void Raven::raiseStall() {
    setAngle(kMatingAngle);
    setRotation(degrees(kMatingAngle));
    ravenStall_->setLoop(true);
    ravenStall_->setY(kMatingRaise);
}

// Only stores the angle in both units; the picture turns when setRotation is called as well.
void Raven::setAngle(std::int32_t d) {
    angle_ = d;
    angleInRadian_ = degrees(d);
}

void Raven::setRavenDirection(std::int32_t direction) {
    const std::int32_t previous = ravenDirection_;
    ravenDirection_ = direction;
    // Only a direct change between 1 and −1 flips the clips, so repeating a direction leaves them
    // alone.
    const bool toLeft = previous == 1 && direction == -1;
    const bool toRight = previous == -1 && direction == 1;
    if (!toLeft && !toRight) return;
    for (auto* clip : {ravenWalk_.get(), ravenHop_.get(), ravenEat_.get()}) {
        clip->setScaleX(toLeft ? -1 : 1);
        // Scaling by −1 mirrors the clip about its left edge, so it has to move right: a clip 100
        // wide goes to x = 130.
        clip->setX(toLeft ? clip->width() + kMirrorShift : 0);
    }
}

void Raven::reset() {
    ravenCrash_->play();
}
void Raven::startWalking() {
    ravenWalk_->play();
}
void Raven::stopWalking() {
    ravenWalk_->stop();
}

void Raven::startMating() {
    raiseStall();
    startFlapping();
}

// Takes back all that raiseStall set: angle, rotation, height and looping. The flutter itself runs
// on to the end of the clip.
void Raven::stopMating() {
    setAngle(0);
    ravenStall_->setY(0);
    setRotation(0);
    ravenStall_->setLoop(false);
}

bool Raven::canWalk() const {
    return ravenHop_->isComplete() && ravenCrash_->isComplete();
}

void Raven::hopOnce() {
    ravenHop_->setCurrentFrame(0);
    ravenHop_->play();
}

void Raven::startCrash() {
    // A new impact is ignored while the last one is still playing, so quick repeats do not restart
    // the clip.
    if (!ravenCrash_->isComplete()) return;
    ravenCrash_->setCurrentFrame(0);
    ravenCrash_->play();
}

std::shared_ptr<engine::Tween> Raven::sweep(engine::MovieClip& clip, int lastFrame, double seconds) {
    // Paused so that the clock does not advance the clip as well; the tween alone sets the frame.
    clip.pause();
    clip.setCurrentFrame(0);
    auto tween = std::make_shared<engine::Tween>(&clip, seconds);
    // The clip outlives the tween: both belong to this raven, and the destructor takes tweens
    // off the clock.
    tween->animate([&clip] { return static_cast<double>(clip.currentFrame()); },
                   [&clip](double v) { clip.setCurrentFrame(static_cast<int>(std::floor(v))); },
                   static_cast<double>(lastFrame));
    clock_.add(tween);
    return tween;
}

void Raven::gameEndCrash(bool landed) {
    if (!landed) {
        // Already crashing, so repeated calls do not start the loop again.
        if (mode_ == GC::CRASH) return;
        setMode(GC::CRASH);
        ravenCrash_->setLoop(true);
        ravenCrash_->play();
        return;
    }
    // Once landed, the clip goes from frame 0 to the rest frame in one second and stays there. The
    // mode is not changed here, so the crash is seen only if CRASH is already set.
    ravenCrash_->setLoop(false);
    if (crashTween_) clock_.remove(crashTween_.get());
    crashTween_ = sweep(*ravenCrash_, kCrashRestFrame, 1.0);
}

void Raven::endGlideTweens() {
    // A glide sweep still under way must not fight the clips once they play again.
    if (glideTween_) clock_.remove(glideTween_.get());
    if (stallTween_) clock_.remove(stallTween_.get());
}

void Raven::startFlapping() {
    endGlideTweens();
    ravenFly_->play();
    ravenStall_->play();
}

void Raven::stopGlide() {
    startFlapping();
}

void Raven::changeRavenFlappingSpeed(std::uint32_t fps) {
    ravenFly_->setFps(fps);
    ravenStall_->setFps(fps);
}

void Raven::startGlide() {
    // The old sweeps must go first, since the pointers to them are overwritten below.
    endGlideTweens();
    // The sweep keeps the clip's own pace: 10 frames at 25 fps take 0.4 s. A later change of
    // flapping speed does not alter a sweep under way.
    glideTween_ = sweep(*ravenFly_, kGlideHoldFrame, kGlideHoldFrame / ravenFly_->fps());
    stallTween_ = sweep(*ravenStall_, kGlideHoldFrame, kGlideHoldFrame / ravenStall_->fps());
}

// Only the eating and stall clips are halted; the others and any running tweens stay on the clock.
// resume puts the same two back.
void Raven::remove() {
    clock_.remove(ravenEat_.get());
    clock_.remove(ravenStall_.get());
}

void Raven::resume() {
    clock_.add(ravenEat_);
    clock_.add(ravenStall_);
}

}  // namespace nimbrel
