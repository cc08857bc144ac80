#pragma once
// The dimming rectangle put under a dialog: black over the whole overlay at 85 % opacity by
// default. It follows the overlay's size as the window changes and takes every touch that
// lands on it, so nothing beneath can be pressed.

#include "engine/display/Quad.h"

namespace engine {

class NativeOverlay;

class DimRect final : public Quad {
  public:
    static constexpr double kDefaultAlpha = 0.85;

    // The overlay must outlive the rectangle (as it does everything on it).
    explicit DimRect(const NativeOverlay& overlay, double alpha = kDefaultAlpha, std::uint32_t rgb = kBlack);

  protected:
    Rect localRect() const override;

  private:
    const NativeOverlay& overlay_;
};

}  // namespace engine
