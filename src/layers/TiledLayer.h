#pragma once
// One strip of a ground band: tiles of one type laid left to right, each overlapping the one
// before by a pixel, hanging upward from the strip's origin (the band puts it at the bottom of
// the stage). The last tile is widened by one pixel per tile so that a strip reaches just past
// the 2048 points after which its band wraps.

#include "engine/display/DisplayObjectContainer.h"

namespace nimbrel {

class TiledLayer final : public engine::DisplayObjectContainer {
  public:
    // `type` 0 to 4 (the ground kind); `band` 1 (foreground, raven atlas) or 2 (near band,
    // layer-4 atlas). Throws std::invalid_argument for anything else.
    TiledLayer(int type, int band);
    ~TiledLayer() override;

    int type() const { return type_; }
    int band() const { return band_; }
    // Tiles in a strip: 8 in the foreground, 4 in the near band, 8 for type 3 in either band.
    static int tileCount(int type, int band);
    // The points the strip covers from its origin to the right end of its last tile.
    double stripWidth() const { return stripWidth_; }

  private:
    int type_, band_;
    double stripWidth_ = 0;
};

}  // namespace nimbrel
