#pragma once
// A transition patch: the picture that covers the seam where the scenery changes kind. It
// scrolls with the near band and is dropped once it has left the stage.

#include "engine/display/DisplayObjectContainer.h"

namespace nimbrel {

class Patch final : public engine::DisplayObjectContainer {
  public:
    // `type` 0 to 3: "04" of the second scenery sheet, or "03", "02", "01" of the patch sheet.
    // Throws std::invalid_argument for another type.
    explicit Patch(int type);
    ~Patch() override;

    int type() const { return type_; }
    // The fraction of the ground speed it moves at.
    double parallax() const { return parallax_; }
    void setParallax(double v) { parallax_ = v; }
    // The picture's width, fixed once made.
    double patchWidth() const { return width_; }

  private:
    int type_;
    double parallax_ = 0;
    double width_ = 0;
};

}  // namespace nimbrel
