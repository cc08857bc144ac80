/*
 * Spawns clouds at the right edge and slides them left, driven by the layer's own ENTER_FRAME
 * listener. One speed both drains the gap and moves the clouds, so the spacing between clouds is a
 * distance in points whatever the speed.
 */
#include "src/layers/CloudLayer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Numbers.h"
#include "src/Assets.h"
#include "src/GameConstants.h"

namespace nimbrel {

using GC = GameConstants;

CloudLayer::CloudLayer(engine::Random& random) : random_(random) {
    setTouchable(false);
    addEventListener(engine::Event::ENTER_FRAME, [this](engine::Event&) { step(); });
}

CloudLayer::~CloudLayer() = default;

void CloudLayer::step() {
    if (gap_ > 0) {
        gap_ -= speed_;
    } else {
        // A draw of exactly 0 would name picture 0, which does not exist: the first is used.
        const int k = std::max(1, engine::randomInt1(random_.next(), GC::CLOUD_TYPES));
        const std::string name = "cloud_" + std::to_string(k) + "-1";
        const auto texture = Assets::getLayer4Atlas().texture(name);
        if (!texture) throw std::runtime_error("clouds: no texture " + name);
        auto cloud = std::make_shared<engine::Image>(*texture);
        cloud->setPosition(1024, 50);
        addChild(cloud);
        clouds_.push_back(std::move(cloud));
        // A draw of 0.25 gives 1024 + 128 = 1152 points, which at speed 4 takes 288 frames to work
        // off.
        gap_ = 1024 + std::ceil(random_.next() * 512);
    }
    for (auto it = clouds_.begin(); it != clouds_.end();) {
        auto& cloud = **it;
        cloud.setX(cloud.x() - speed_);
        if (cloud.x() < -cloud.width()) {
            // The container lets go first, while the list still holds the cloud that the reference
            // points to.
            removeChild(&cloud);
            it = clouds_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace nimbrel
