/*
 * Builds the cat's three clips when it joins the display list and shows one at a time according to
 * its mode. Mode changes made earlier are stored and applied once the clips exist. The clips are
 * driven by a clock the cat does not own, which must outlive it because the destructor takes them
 * off.
 */
#include "src/objects/Cat.h"

#include <stdexcept>

#include "src/Assets.h"
#include "src/Data.h"

namespace nimbrel {

namespace {
constexpr double kClipFps = 12;
// The pounce art reaches above the stalking pose and the attack art below it.
constexpr double kPounceY = -30, kAttackY = 10;
}  // namespace

Cat::Cat(const Data& data, engine::AnimationClock& clock, double distance)
    : clock_(clock), distance_(distance), walkSpeed_(data.catMovement) {
    // Events for other targets, such as a child clip, are passed over. `walk_` is still null while
    // the first clip is being added, so the guard in `makeArt` alone would not stop a second
    // build.
    addEventListener(engine::Event::ADDED, [this](engine::Event& e) {
        if (e.target() == this) makeArt();
    });
}

Cat::~Cat() {
    remove();
}

std::shared_ptr<engine::MovieClip> Cat::makeClip(std::string_view prefix, bool loop, double y) {
    auto frames = Assets::getRaven().textures(prefix);
    if (frames.empty()) throw std::runtime_error("raven atlas: no frames for " + std::string(prefix));
    auto clip = std::make_shared<engine::MovieClip>(std::move(frames), kClipFps);
    clip->setLoop(loop);
    clip->setY(y);
    addChild(clip);
    clock_.add(clip);
    return clip;
}

void Cat::makeArt() {
    if (walk_) return;
    walk_ = makeClip("Stalk/CatStalk_v1_R_0001", true, 0);
    pounce_ = makeClip("Pounce/CatPounce_v1_R_0001", false, kPounceY);
    attack_ = makeClip("Attack/cat_attack", true, kAttackY);
    // The pounce has been played once, out of sight: it counts as finished from the start.
    pounce_->setVisible(false);
    // Running the clip to its end makes `hasPounced` true and lets the first pounce start from
    // frame 0.
    pounce_->advanceTime(pounce_->totalTime());
    attack_->setVisible(false);
    setMovementDirection(-1);
    // Walking needs no call, since the walk clip is already the visible one.
    if (mode_ != WALK) setMode(mode_);
}

void Cat::hideAll() {
    walk_->setVisible(false);
    pounce_->setVisible(false);
    attack_->setVisible(false);
}

void Cat::setMode(const std::string& mode) {
    mode_ = mode;
    if (!walk_) return;
    if (mode == WALK) {
        hideAll();
        walk_->play();
        walk_->setVisible(true);
    } else if (mode == STAND) {
        hideAll();
        walk_->stop();
        walk_->setVisible(true);
    } else if (mode == POUNCE) {
        hideAll();
        pounce_->setVisible(true);
        // A pounce still running goes on; a finished one starts again.
        if (pounce_->isComplete()) {
            pounce_->setCurrentFrame(0);
            pounce_->play();
        }
    } else if (mode == ATTACK) {
        hideAll();
        attack_->setVisible(true);
    }
}

void Cat::setMovementDirection(std::int32_t v) {
    movementDirection_ = v;
    for (auto* clip : {walk_.get(), pounce_.get(), attack_.get()}) {
        if (!clip) continue;
        if (v == -1) {
            clip->setScaleX(-1);
            // Mirroring flips the art to the left of its origin, so it is shifted back by its
            // width: a clip 120 wide again covers 0 to 120.
            clip->setX(clip->texture().width());
        } else {
            clip->setScaleX(1);
            clip->setX(0);
        }
    }
}

bool Cat::hasPounced() const {
    return !pounce_ || pounce_->isComplete();
}

// The clips stay children and keep their frame, so `resume` can put the same ones back.
void Cat::remove() {
    for (auto* clip : {walk_.get(), pounce_.get(), attack_.get()})
        if (clip) clock_.remove(clip);
}

void Cat::resume() {
    for (const auto& clip : {walk_, pounce_, attack_})
        if (clip) clock_.add(clip);
}

}  // namespace nimbrel
