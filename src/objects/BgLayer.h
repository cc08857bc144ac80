#pragma once
// One band of the parallax landscape: two items side by side at x 0 and 2048, moved left as a
// whole. Each time the band has travelled past 2048 points its owner puts it back to x 0, and
// may first change it: the second item then becomes the first and a new second item is made,
// so the view does not jump.
//
// Layers: 1 foreground band and 2 near band (tiled strips), 3 scenery (panoramas), 4 sky.

#include <array>
#include <memory>

#include "engine/display/DisplayObjectContainer.h"

namespace nimbrel {

class BgLayer final : public engine::DisplayObjectContainer {
  public:
    static constexpr double WRAP = 2048;  // twice the stage width

    // The bands start with two strips of type 3, the scenery with the city twice (from `sheet`),
    // the sky with two sky pictures. Throws std::invalid_argument for a layer outside 1 to 4.
    explicit BgLayer(int layer, int sheet = 0);
    ~BgLayer() override;

    int layer() const { return layer_; }
    int sheet() const { return sheet_; }
    // The fraction of the ground speed the band moves at.
    double parallax() const { return parallax_; }
    void setParallax(double v) { parallax_ = v; }

    // Drops the first item, moves the second to x 0 and makes a new second item at 2048 of
    // scenery kind (layer 3) or tile type (layers 1 and 2) `n`, 0 to 4. The sky ignores `n`.
    void changeScenery(int n);
    // Moves left by ceil(speed × parallax × f); true when the band is now past the wrap point.
    bool scroll(double speed, double f);

    engine::DisplayObject& first() const { return *items_[0]; }
    engine::DisplayObject& second() const { return *items_[1]; }
    // The scenery kind or tile type each item shows (-1 for the sky).
    int firstKind() const { return kinds_[0]; }
    int secondKind() const { return kinds_[1]; }

  private:
    std::shared_ptr<engine::DisplayObject> makeItem(int n, int sheet) const;

    int layer_, sheet_;
    double parallax_ = 0;
    std::array<std::shared_ptr<engine::DisplayObject>, 2> items_;
    std::array<int, 2> kinds_{};
};

}  // namespace nimbrel
