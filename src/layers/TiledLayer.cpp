/*
 * Builds a complete strip of ground tiles in the constructor: the band picks the atlas and the row
 * of name prefixes, the type picks the prefix, and the tiles are numbered from 1. Nothing is laid
 * out again afterwards.
 */
#include "src/layers/TiledLayer.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/display/Image.h"
#include "src/Assets.h"
#include "src/GameConstants.h"

namespace nimbrel {

using GC = GameConstants;

int TiledLayer::tileCount(int type, int band) {
    // Type 3 is tested before the band because its count is the same in both.
    if (type == 3) return GC::POND_WEEDS_TILECOUNT;
    return band == 1 ? GC::LAYER_ONE_TILECOUNT : GC::LAYER_TWO_TILECOUNT;
}

TiledLayer::TiledLayer(int type, int band) : type_(type), band_(band) {
    if (type < 0 || type >= int(GC::layer12[0].size()) || (band != 1 && band != 2))
        throw std::invalid_argument("tiled layer: no tiles of type " + std::to_string(type) + " for band " +
                                    std::to_string(band));
    // The foreground tiles are in the raven's atlas, the near band's in the fourth layer's.
    const auto& atlas = band == 1 ? Assets::getRaven() : Assets::getLayer4Atlas();
    const std::string prefix(GC::layer12[band == 1 ? 0 : 1][static_cast<std::size_t>(type)]);
    const int count = tileCount(type, band);
    double x = 0;
    std::shared_ptr<engine::Image> tile;
    for (int i = 1; i <= count; ++i) {
        if (tile) x = tile->x() + tile->width() - 1;
        const std::string name = prefix + std::to_string(i);
        const auto texture = atlas.texture(name);
        if (!texture) throw std::runtime_error("tiled layer: no texture " + name);
        tile = std::make_shared<engine::Image>(*texture);
        tile->setPosition(x, -texture->height());
        addChild(tile);
    }
    // Each of the count - 1 seams costs a pixel: eight tiles 256 wide reach 2048 - 7 = 2041, and
    // widening the last by 8 gives 2049. The strip width is taken after this so that it includes
    // the extra points.
    tile->setWidth(tile->width() + count);
    stripWidth_ = tile->x() + tile->width();
}

TiledLayer::~TiledLayer() = default;

}  // namespace nimbrel
