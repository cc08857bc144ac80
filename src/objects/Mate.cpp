/*
 * Runs the two clips of a mate, one hopping and one flying, and the tween that carries it away.
 * Joining a container makes the art and puts both clips on the clock; stopMating swaps the visible
 * clip and starts the flight. Leaving the container or being destroyed takes everything off the
 * clock.
 */
#include "src/objects/Mate.h"

#include <numbers>
#include <stdexcept>
#include <string>

#include "engine/core/Numbers.h"
#include "src/Assets.h"
#include "src/Data.h"

namespace nimbrel {

namespace {
std::shared_ptr<engine::MovieClip> clipOf(std::string_view prefix, double fps) {
    auto frames = Assets::getObstacle().textures(prefix);
    if (frames.empty()) throw std::runtime_error("obstacle atlas: no frames for " + std::string(prefix));
    auto clip = std::make_shared<engine::MovieClip>(std::move(frames), fps);
    clip->setLoop(true);
    return clip;
}
}  // namespace

// The mating time is turned into ticks at 30 per second, so a timeForMate of 2.5 gives 75.
Mate::Mate(const Data& data, engine::AnimationClock& clock, std::int32_t distance)
    : clock_(clock), distance_(distance), mateTime_(engine::toInt32(data.timeForMate * 30)) {
    addEventListener(engine::Event::ADDED, [this](engine::Event& e) {
        // The target test skips events raised for another object, such as a clip inside the mate.
        if (e.target() == this) makeArt();
    });
    addEventListener(engine::Event::REMOVED, [this](engine::Event& e) {
        if (e.target() == this) remove();
    });
}

Mate::~Mate() {
    remove();
}

void Mate::makeArt() {
    if (mateArt_) return;
    mateArt_ = clipOf("mate_hop_v3_R_", 18);
    addChild(mateArt_);
    clock_.add(mateArt_);
    mateFlyArt_ = clipOf("raven_fly_", 24);
    mateFlyArt_->pause();
    mateFlyArt_->setVisible(false);
    addChild(mateFlyArt_);
    clock_.add(mateFlyArt_);
}

void Mate::startMating() {
    if (mateArt_) mateArt_->stop();
}

void Mate::stopMating() {
    // The flying clip may not exist yet, so the art is made first if needed.
    makeArt();
    mateArt_->setVisible(false);
    mateFlyArt_->setVisible(true);
    mateFlyArt_->play();
    mateFlyArt_->setRotation(FLY_TILT_DEGREES * std::numbers::pi / 180);
    // A second call would otherwise leave the earlier tween on the clock, pulling at the same
    // clip.
    if (flyTween_) clock_.remove(flyTween_.get());
    flyTween_ = std::make_shared<engine::Tween>(mateFlyArt_.get(), FLY_SECONDS);
    flyTween_->moveTo(mateFlyArt_, FLY_X, FLY_Y);
    clock_.add(flyTween_);
}

void Mate::remove() {
    if (mateArt_) clock_.remove(mateArt_.get());
    if (mateFlyArt_) clock_.remove(mateFlyArt_.get());
    if (flyTween_) clock_.remove(flyTween_.get());
}

void Mate::resume() {
    if (mateArt_) clock_.add(mateArt_);
    if (mateFlyArt_) clock_.add(mateFlyArt_);
    // A finished flight is not put back; the clips and an unfinished one go on from where they
    // were.
    if (flyTween_ && !flyTween_->isComplete()) clock_.add(flyTween_);
}

}  // namespace nimbrel
