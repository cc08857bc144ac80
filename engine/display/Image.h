#pragma once
// A texture on the display list. Its local rectangle is the texture's logical frame
// (0, 0, texture width, texture height); the colour tints it (white leaves it as drawn).

#include "engine/display/Quad.h"
#include "engine/gfx/Texture.h"

namespace engine {

class Image : public Quad {
  public:
    explicit Image(Texture texture);

    const Texture& texture() const { return texture_; }
    // Shows another texture. The object keeps its scale; its size follows the new texture.
    void setTexture(Texture texture) { texture_ = std::move(texture); }

    void render(RenderBatch& batch, const Matrix& toTarget, double alpha) override;

  protected:
    Rect localRect() const override { return {0, 0, texture_.width(), texture_.height()}; }

  private:
    Texture texture_;
};

}  // namespace engine
