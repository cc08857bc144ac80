// Ground strips: how many tiles each kind has in each band, and how they are laid.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/Image.h"
#include "src/Assets.h"
#include "src/layers/TiledLayer.h"
#include "support/ShellFixture.h"

namespace nimbrel::testing {
namespace {

using TiledStrips = ShellFixture;

struct StripCase {
    int type, band, tiles;
    std::string firstTile;
};

TEST_F(TiledStrips, TileCountsAndTheOnePixelOverlapCoverTheWholeWrap) {
    const std::vector<StripCase> cases = {
        {0, 2, 4, "grass field/01"}, {3, 2, 8, "pond weeds/01"},  // pond weeds: eight even in the near band
        {4, 2, 4, "corn/01"},        {0, 1, 8, "ground_01"},
        {1, 1, 8, "grass_01"},       {3, 1, 8, "ground_01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " band " + std::to_string(c.band));
        TiledLayer strip(c.type, c.band);
        ASSERT_EQ(strip.numChildren(), c.tiles);
        EXPECT_EQ(TiledLayer::tileCount(c.type, c.band), c.tiles);
        const auto& atlas = c.band == 1 ? Assets::getRaven() : Assets::getLayer4Atlas();
        const auto& first = dynamic_cast<const engine::Image&>(*strip.childAt(0));
        EXPECT_EQ(first.texture().region().x, atlas.texture(c.firstTile)->region().x);
        EXPECT_EQ(first.x(), 0);
        for (int i = 0; i < c.tiles; ++i) {
            const auto& tile = *strip.childAt(i);
            EXPECT_EQ(tile.y(), -tile.height()) << "tile " << i << " does not hang from the strip's origin";
            if (i > 0) {
                const auto& before = *strip.childAt(i - 1);
                EXPECT_EQ(tile.x(), before.x() + before.width() - 1) << "tile " << i;
            }
        }
        // Widened by a pixel per tile: the strip reaches one point past the wrap distance.
        EXPECT_EQ(strip.stripWidth(), 2049);
        const auto& last = *strip.childAt(c.tiles - 1);
        EXPECT_EQ(last.x() + last.width(), 2049);
    }
}

TEST_F(TiledStrips, RefusesKindsAndBandsThatHaveNoTiles) {
    EXPECT_THROW(TiledLayer(5, 1), std::invalid_argument);
    EXPECT_THROW(TiledLayer(-1, 2), std::invalid_argument);
    EXPECT_THROW(TiledLayer(0, 3), std::invalid_argument);
}

}  // namespace
}  // namespace nimbrel::testing
