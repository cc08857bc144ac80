/*
 * Gives a food item its picture, sparkle and, for a nest, three nestlings, all built when it first
 * joins the display list. Energy is the state that shows: it scales the sparkle and thins out the
 * nest. Whatever animates sits on a clock the food does not own, so leaving the display list and
 * destruction both take it off, and the clock must outlive the food.
 */
#include "src/objects/Food.h"

#include <stdexcept>
#include <string>

#include "engine/display/MovieClip.h"
#include "src/Assets.h"
#include "src/GameConstants.h"

namespace nimbrel {

namespace {
using GC = GameConstants;

constexpr double kSparkleDrop = 5;  // the sparkle sits this far below the art's centre
constexpr double kClipFps = 8;
constexpr double kNestlingX[] = {9, 22, 35};
constexpr double kEggY = -12, kChickY = -27;
// A mirrored frog is shifted further, and a caught mouse and frog lie lower, to stay over the
// same spot of ground.
constexpr double kFrogMirrorShift = 35;
constexpr double kCaughtMouseDrop = 25, kCaughtFrogDrop = 26;

// The clip is returned off the clock; the caller has to add it before it will play.
std::shared_ptr<engine::MovieClip> clipOf(std::string_view prefix, double fps) {
    auto frames = Assets::getObstacle().textures(prefix);
    if (frames.empty()) throw std::runtime_error("obstacle atlas: no frames for " + std::string(prefix));
    auto clip = std::make_shared<engine::MovieClip>(std::move(frames), fps);
    clip->setLoop(true);
    return clip;
}
}  // namespace

Food::Food(engine::AnimationClock& clock, std::int32_t type, std::int32_t distance, double energy,
           std::int32_t time, double movementSpeed)
    : clock_(clock),
      type_(type),
      distance_(distance),
      energy_(energy),
      totalenergy_(energy),
      time_(time),
      movementSpeed_(movementSpeed) {
    // The target test keeps the adding of children from counting as the food's own.
    addEventListener(engine::Event::ADDED, [this](engine::Event& e) {
        if (e.target() == this) makeArt();
    });
    addEventListener(engine::Event::REMOVED, [this](engine::Event& e) {
        if (e.target() == this) offClock(true);
    });
}

Food::~Food() {
    offClock(true);
}

void Food::makeArt() {
    // The food may leave and rejoin the display list; the art is built once and kept.
    if (artMade_) return;
    if (type_ < 0 || type_ >= static_cast<std::int32_t>(GC::foodName.size()))
        throw std::invalid_argument("food: no type " + std::to_string(type_));
    artMade_ = true;
    sparkle_ = std::make_shared<engine::ParticleSystem>(Assets::getParticleConfig("ParticleXML"),
                                                        Assets::particleTexture());
    sparkle_->setTouchable(false);
    clock_.add(sparkle_);
    addChild(sparkle_);

    const std::string_view name = GC::foodName[static_cast<std::size_t>(type_)];
    // Types up to 2 are still pictures and leave `clip_` null. For the rest `art_` and `clip_` are
    // the same object, so mirroring through one and flipping through the other both act on it.
    if (type_ <= 2) {
        const auto texture = Assets::getObstacle().texture(name);
        if (!texture) throw std::runtime_error("obstacle atlas: no texture " + std::string(name));
        art_ = std::make_shared<engine::Image>(*texture);
    } else {
        clip_ = clipOf(name, kClipFps);
        clock_.add(clip_);
        art_ = clip_;
    }
    addChild(art_);
    // Art 80 wide and 60 high puts the sparkle at 40, 35.
    sparkle_->setPosition(art_->texture().width() / 2, art_->texture().height() / 2 + kSparkleDrop);

    if (type_ == NEST) {
        for (const double x : kNestlingX) {
            std::shared_ptr<engine::Image> one;
            // Without a random source no number is drawn and all three are eggs; with one, each
            // place has an even chance of a chick.
            if (random_ && random_->next() >= 0.5) {
                auto chick = clipOf("Chick_v1_R_0001", kClipFps);
                clock_.add(chick);
                chick->setY(kChickY);
                one = chick;
            } else {
                const auto egg = Assets::getObstacle().texture("Egg_v1_R_0010001");
                if (!egg) throw std::runtime_error("obstacle atlas: no texture Egg_v1_R_0010001");
                one = std::make_shared<engine::Image>(*egg);
                one->setY(kEggY);
            }
            one->setX(x);
            addChild(one);
            nestlings_.push_back(one);
        }
    }
    // Applies the stored energy now that the sparkle and nestlings exist; before this, setting it
    // could only change the number.
    setEnergy(energy_);
}

void Food::setEnergy(double v) {
    energy_ = v;
    if (sparkle_) sparkle_->setScale(v / SPARKLE_UNIT);
    if (type_ != NEST) return;
    const std::size_t left = nestlings_.size();
    // From a total of 100, the first nestling goes below 60 and the second below 30. A call takes
    // away one at most, so a drop from 100 straight to 20 removes one now and another on the next
    // call. The last nestling stays.
    if ((v < 0.6 * totalenergy_ && left == 3) || (v < 0.3 * totalenergy_ && left == 2)) {
        // The local pointer keeps the nestling alive after `pop_back`, while the clock and display
        // list let go of it.
        auto last = nestlings_.back();
        nestlings_.pop_back();
        if (auto* chick = dynamic_cast<engine::MovieClip*>(last.get())) clock_.remove(chick);
        removeChild(last.get());
    }
}

void Food::setMovementDirection(std::int32_t v) {
    movementDirection_ = v;
    if (!art_) return;
    if (v == -1) {
        art_->setScaleX(-1);
        // A mirrored picture 50 wide moves to x 50, or to 85 for a frog.
        art_->setX(art_->texture().width() + (type_ == FROG ? kFrogMirrorShift : 0));
    } else {
        art_->setScaleX(1);
        art_->setX(0);
    }
}

void Food::stopFood() {
    // Zero speed also tells `resume` to leave the clip off the clock, so caught food stays still
    // after a pause.
    movementSpeed_ = 0;
    if (!clip_) return;
    clock_.remove(clip_.get());
    clip_->setScaleY(-1);
    // The first frame is chosen before the height is read below, since the height comes from the
    // current frame.
    clip_->setCurrentFrame(0);
    const double drop = type_ == MOUSE ? kCaughtMouseDrop : type_ == FROG ? kCaughtFrogDrop : 0;
    // Flipped upside down, the art hangs above its origin, so it is moved down by its height plus
    // the drop: a mouse 40 high gets y 65 and covers 25 to 65.
    clip_->setY(clip_->texture().height() + drop);
}

void Food::startParticle() {
    if (sparkle_) sparkle_->start();
}

void Food::remove(bool clear) {
    offClock(clear);
}

// Also runs before any art exists, hence the null tests. Eggs are plain images, fail the cast and
// are skipped, as they were never on the clock.
void Food::offClock(bool clear) {
    if (sparkle_) {
        clock_.remove(sparkle_.get());
        sparkle_->stop(clear);
    }
    if (clip_) clock_.remove(clip_.get());
    for (const auto& n : nestlings_)
        if (auto* chick = dynamic_cast<engine::MovieClip*>(n.get())) clock_.remove(chick);
}

// Puts back what `offClock` took off and restarts the sparkle, which was stopped as well as taken
// off.
void Food::resume() {
    if (sparkle_) {
        clock_.add(sparkle_);
        sparkle_->start();
    }
    if (clip_ && movementSpeed_ != 0) clock_.add(clip_);
    for (const auto& n : nestlings_)
        if (auto chick = std::dynamic_pointer_cast<engine::MovieClip>(n)) clock_.add(chick);
}

}  // namespace nimbrel
