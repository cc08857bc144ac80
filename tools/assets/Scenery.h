// Shared pieces of the landscape: palettes per scenery and the ground-tile painters
// used by both the raven atlas (foreground band) and the layer-4 atlas (near band).
#pragma once

#include "Canvas.h"

namespace nimbrel::assets {

// Scenery kinds in the game's order: 0 garbage dump, 1 mountains, 2 forest, 3 city, 4 farm.
struct SceneryPalette {
    Rgba far, mid, near, accent, ground;
};
SceneryPalette sceneryPalette(int kind);

// Foreground band tiles (256 x 100): "ground_0N" (earth with pebbles) and "grass_0N".
Image drawForegroundTile(bool grass, int index);
// Near band tiles hanging up from the screen bottom: "grass field/0N" (512 wide),
// "pond weeds/0N" (256 wide), "corn/0N" (512 wide).
Image drawNearTile(int type, int index);

}  // namespace nimbrel::assets
