#pragma once
// A solid rectangle of one colour, from (0, 0) to (width, height) in local space.

#include <cstdint>

#include "engine/display/DisplayObject.h"

namespace engine {

class Quad : public DisplayObject {
  public:
    Quad(double width, double height, std::uint32_t rgb = kWhite) : w_(width), h_(height), color_(rgb) {}

    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t rgb) { color_ = rgb; }
    // The unscaled size of the rectangle.
    void setSize(double width, double height) { w_ = width, h_ = height; }

    Rect bounds(const DisplayObject* targetSpace) const override;
    void render(RenderBatch& batch, const Matrix& toTarget, double alpha) override;

  protected:
    // The local rectangle this object covers.
    virtual Rect localRect() const { return {0, 0, w_, h_}; }
    // Appends the quad covering `rect`, textured by `texture` (may be null) with its region.
    void emitQuad(RenderBatch& batch, const Matrix& m, double alpha, const Rect& rect,
                  const class Texture* texture) const;

  private:
    double w_, h_;
    std::uint32_t color_;
};

}  // namespace engine
