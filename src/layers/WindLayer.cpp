/*
 * Spawns, moves and discards drifting leaves once per display frame. The layer subscribes itself
 * to the frame event when built, so its owner need only set the speed and the blowing flag. A step
 * may add one leaf, then moves and turns the whole list and drops what has left the stage. A leaf
 * is held both as a child and in the list, so the two must change together.
 */
#include "src/layers/WindLayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "engine/core/Numbers.h"
#include "src/Assets.h"

namespace nimbrel {

namespace {
constexpr std::uint64_t OWN_SEED = 4096;
constexpr int LEAF_PICTURES = 8;
constexpr double STAGE_WIDTH = 1024;
constexpr double LEAF_HEIGHT_RANGE = 640;
constexpr double NEXT_GAP = 100;
constexpr double DEGREE = std::numbers::pi / 180;
}  // namespace

WindLayer::WindLayer() : WindLayer(std::make_unique<engine::SeededRandom>(OWN_SEED)) {}

WindLayer::WindLayer(engine::Random& random) : random_(&random) {
    build();
}

// `ownRandom_` is declared before `random_`, so it already holds the source when its address is
// taken here.
WindLayer::WindLayer(std::unique_ptr<engine::Random> own)
    : ownRandom_(std::move(own)), random_(ownRandom_.get()) {
    build();
}

WindLayer::~WindLayer() = default;

void WindLayer::build() {
    setTouchable(false);
    addEventListener(engine::Event::ENTER_FRAME, [this](engine::Event&) { step(); });
}

void WindLayer::clearLeaves() {
    for (const auto& leaf : leaves_)
        removeChild(leaf.get());
    leaves_.clear();
}

void WindLayer::step() {
    if (isWindBlowing_) {
        // At speed 10 a frame takes off 2.5, so the initial 50 lasts 20 frames and the first leaf
        // comes on the 21st.
        if (gap_ > 0) {
            gap_ -= std::abs(speed_ / 4);
        } else {
            // A draw of exactly 0 would name picture 0, which does not exist: the first is used.
            const int k = std::max(1, engine::randomInt1(random_->next(), LEAF_PICTURES));
            const std::string name = "Leaf" + std::to_string(k);
            const auto texture = Assets::getLayer2Atlas().texture(name);
            if (!texture) throw std::runtime_error("wind leaves: no texture " + name);
            auto leaf = std::make_shared<engine::Image>(*texture);
            // A head wind blows leaves in from the right, a tail wind from the left.
            leaf->setPosition(speed_ < 0 ? STAGE_WIDTH : 0, random_->next() * LEAF_HEIGHT_RANGE);
            addChild(leaf);
            leaves_.push_back(std::move(leaf));
            gap_ = NEXT_GAP;
        }
    }
    // Rounds upward for both signs: speed 10 moves a leaf 3 points, speed -10 moves it -2.
    const double dx = std::ceil(speed_ / 4);
    for (auto it = leaves_.begin(); it != leaves_.end();) {
        auto& leaf = **it;
        leaf.setX(leaf.x() + dx);
        leaf.setRotation(leaf.rotation() - engine::randomInt0(random_->next(), 5) * DEGREE);
        if (leaf.x() < 0 || leaf.x() > STAGE_WIDTH) {
            removeChild(&leaf);
            it = leaves_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace nimbrel
