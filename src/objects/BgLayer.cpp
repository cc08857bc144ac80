/*
 * Keeps a two-item strip that can be scrolled without end. Scrolling shifts the whole container
 * and reports when it has passed one item's width; the owner then resets x and may call for new
 * scenery, which shifts the items along by one. Items and their kinds are parallel arrays and must
 * be moved together.
 */
#include "src/objects/BgLayer.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/display/Image.h"
#include "src/Assets.h"
#include "src/GameConstants.h"
#include "src/layers/TiledLayer.h"

namespace nimbrel {

using GC = GameConstants;

namespace {
constexpr int CITY = 3;

std::shared_ptr<engine::Image> picture(const engine::TextureAtlas* atlas, std::string_view name) {
    // A null atlas and an unknown name end in the same exception.
    const auto texture = atlas ? atlas->texture(name) : std::nullopt;
    if (!texture) throw std::runtime_error("scenery: no texture " + std::string(name));
    return std::make_shared<engine::Image>(*texture);
}
}  // namespace

BgLayer::BgLayer(int layer, int sheet) : layer_(layer), sheet_(sheet) {
    if (layer < 1 || layer > 4) throw std::invalid_argument("scenery: no layer " + std::to_string(layer));
    const int kind = layer == 4 ? -1 : CITY;  // the city and its ground, type 3, to begin with
    for (std::size_t i = 0; i < items_.size(); ++i) {
        items_[i] = makeItem(kind, sheet_);
        items_[i]->setX(WRAP * double(i));
        kinds_[i] = kind;
        addChild(items_[i]);
    }
}

BgLayer::~BgLayer() = default;

std::shared_ptr<engine::DisplayObject> BgLayer::makeItem(int n, int sheet) const {
    switch (layer_) {
        case 1:
        case 2:
            return std::make_shared<TiledLayer>(n, layer_);
        case 3:
            if (n < 0 || n >= int(GC::layer3.size()))
                throw std::invalid_argument("scenery: no scenery kind " + std::to_string(n));
            return picture(Assets::getLayer3Atlas(sheet), GC::layer3[static_cast<std::size_t>(n)]);
        default:
            return picture(&Assets::getLayer2Atlas(), "sky_background");
    }
}

// The sheet follows from the kind by integer division: 0 to 2 use sheet 0, 3 and 4 use sheet 1.
void BgLayer::changeScenery(int n) {
    // Make the new item first: a bad kind leaves the band as it was.
    auto next = makeItem(n, n / 3);
    removeChild(items_[0].get());
    items_[0] = std::move(items_[1]);
    kinds_[0] = kinds_[1];
    items_[0]->setX(0);
    items_[1] = std::move(next);
    items_[1]->setX(WRAP);
    kinds_[1] = layer_ == 4 ? -1 : n;
    addChild(items_[1]);
}

bool BgLayer::scroll(double speed, double f) {
    // Speed 10 at parallax 0.25 and f 1 moves 3 points. Standing exactly at -2048 does not yet
    // count as past.
    setX(x() - std::ceil(speed * parallax_ * f));
    return x() < -WRAP;
}

}  // namespace nimbrel
