/*
 * Builds the scenery bands in drawing order and scrolls them. While active, each display frame
 * turns the elapsed time into a frame factor, which frame multiplies by the world speed and a
 * layer's own share to move clouds, bands and patches. When the panorama wraps, changeScenery
 * picks the next kind and may send in a patch from the right edge. Clouds, ground types, scenery
 * and patches share one random source, so the order of the draws shapes the whole sequence.
 */
#include "src/objects/GameBackground.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Numbers.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/Game.h"
#include "src/GameConstants.h"
#include "src/layers/CloudLayer.h"
#include "src/objects/BgLayer.h"
#include "src/objects/Patch.h"

namespace nimbrel {

using GC = GameConstants;

namespace {
constexpr std::uint64_t OWN_SEED = 2048;
constexpr int SCENERY_KINDS = int(GC::layer3.size());
constexpr int GROUND_TYPES = int(GC::layer12[0].size());
constexpr int PATCH_TYPES = int(GC::layer3Patch.size());
constexpr double STAGE_WIDTH = 1024;
constexpr double BAND_Y = 768;  // the bands hang up from the bottom of the stage
constexpr double PATCH_Y = 50;
}  // namespace

GameBackground::GameBackground(const Data& data)
    : GameBackground(data, std::make_unique<engine::SeededRandom>(OWN_SEED)) {}

GameBackground::GameBackground(const Data& data, engine::Random& random) : data_(data), random_(&random) {
    build();
}

// ownRandom_ is declared before random_, so it is already filled when random_ takes its pointer;
// the two members must keep that order.
GameBackground::GameBackground(const Data& data, std::unique_ptr<engine::Random> own)
    : data_(data), ownRandom_(std::move(own)), random_(ownRandom_.get()) {
    build();
}

GameBackground::~GameBackground() = default;

void GameBackground::build() {
    // The sky pictures cover the whole stage, so a touch anywhere lands on the gameplay screen.
    bgLayer4_ = std::make_shared<BgLayer>(4);
    addChild(bgLayer4_);
    const auto sun = Assets::getLayer4Atlas().texture("sun");
    if (!sun) throw std::runtime_error("scenery: no texture sun");
    sun_ = std::make_shared<engine::Image>(*sun);
    sun_->setPosition(GC::SUN_X, GC::SUN_Y);
    addChild(sun_);
    cloudLayer_ = std::make_shared<CloudLayer>(*random_);
    addChild(cloudLayer_);
    bgLayer3_ = std::make_shared<BgLayer>(3, 1);
    addChild(bgLayer3_);
    patchContainer_ = std::make_shared<engine::DisplayObjectContainer>();
    addChild(patchContainer_);
    bgLayer2_ = std::make_shared<BgLayer>(2);
    bgLayer2_->setY(BAND_Y);
    addChild(bgLayer2_);
    bgLayer1_ = std::make_shared<BgLayer>(1);
    bgLayer1_->setY(BAND_Y);
    // Unlike the bands above, this one is not added as a child, yet frame still scrolls it.
    frontGround_ = bgLayer1_;
    readLayerSpeeds();

    addEventListener(engine::Event::ENTER_FRAME, [this](engine::Event& e) {
        if (!active_) return;
        const auto* f = e.as<engine::EnterFrameEvent>();
        // Counting the first frame as 0 ms keeps the time spent inactive from making the bands
        // jump.
        const double elapsed = freshClock_ || !f ? 0 : f->passedTime() * 1000;
        freshClock_ = false;
        frame(elapsed);
    });
}

void GameBackground::readLayerSpeeds() {
    // A layer with no entry in the parallax list gets 0 and stands still.
    for (std::size_t i = 0; i < 4; ++i)
        layerSpeeds_[i] = i < data_.parallax.size() ? engine::toNumber(data_.parallax[i]) : 0;
    // The sky moves at half the first share, while the clouds use that share in full.
    bgLayer4_->setParallax(layerSpeeds_[0] / 2);
    bgLayer3_->setParallax(layerSpeeds_[1]);
    bgLayer2_->setParallax(layerSpeeds_[2]);
    bgLayer1_->setParallax(layerSpeeds_[3]);
}

void GameBackground::activate() {
    // Patches already on their way keep the share they were given when they were made.
    readLayerSpeeds();
    active_ = true;
}

void GameBackground::deactivate() {
    active_ = false;
    freshClock_ = true;
}

void GameBackground::frame(double elapsedMs) {
    // A frame of 16.66 ms gives 0.5 and one of 33.32 ms gives 1.
    const double f = elapsedMs / 16.66 / 2;
    cloudLayer_->setSpeed(speed_ * layerSpeeds_[0] * f);
    if (bgLayer4_->scroll(speed_, f)) bgLayer4_->setX(0);
    if (bgLayer2_->scroll(speed_, f)) bgLayer2_->setX(0);
    if (bgLayer1_->scroll(speed_, f)) {
        bgLayer1_->changeScenery(engine::randomInt0(random_->next(), GROUND_TYPES));
        bgLayer1_->setX(0);
    }
    // The near band has just wrapped too (same factor): both change together.
    if (bgLayer3_->scroll(speed_, f)) changeScenery();
    for (auto it = patches_.begin(); it != patches_.end();) {
        auto& patch = **it;
        // The step is rounded up to whole points: speed 10, share 0.5 and factor 0.5 make 2.5, so
        // the patch moves 3.
        patch.setX(patch.x() - std::ceil(speed_ * patch.parallax() * f));
        // A patch 300 points wide goes once its x is below −300. Since erase returns the next
        // element, only the other branch advances.
        if (patch.x() < -patch.patchWidth()) {
            patchContainer_->removeChild(&patch);
            it = patches_.erase(it);
        } else {
            ++it;
        }
    }
}

void GameBackground::changeScenery() {
    const double keep = 100.0 - data_.layerChangeProb;
    int next = currentScenery_;
    // With layerChangeProb 30 the weights are 30 and 70, and index 0 stands for a change.
    if (Game::randomIndexByWeights(std::vector<double>{double(data_.layerChangeProb), keep}, *random_) == 0) {
        const int drawn = Game::randomIndexByWeights(data_.layer3Weights, *random_);
        // A weight list longer than the kinds cannot name a picture: the scenery stays.
        if (drawn >= 0 && drawn < SCENERY_KINDS) next = drawn;
    }
    bgLayer3_->changeScenery(next);
    bgLayer2_->changeScenery(next);
    bgLayer3_->setX(0);
    bgLayer2_->setX(0);
    // The draw may name the kind already shown, and then no patch is needed. The old kind must
    // stay in currentScenery_ until this test is done.
    if (next != currentScenery_) {
        auto patch = std::make_shared<Patch>(engine::randomInt0(random_->next(), PATCH_TYPES));
        patch->setPosition(STAGE_WIDTH, PATCH_Y);
        patch->setParallax(layerSpeeds_[2]);
        patchContainer_->addChild(patch);
        patches_.push_back(std::move(patch));
    }
    currentScenery_ = next;
}

}  // namespace nimbrel
