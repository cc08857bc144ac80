/*
 * Draws a texture by passing its drawn rectangle to the inherited quad emitter, skipping textures
 * that are not valid.
 */
#include "engine/display/Image.h"

namespace engine {

Image::Image(Texture texture) : Quad(texture.width(), texture.height()), texture_(std::move(texture)) {}

void Image::render(RenderBatch& batch, const Matrix& toTarget, double alpha) {
    if (!texture_.valid()) return;
    emitQuad(batch, toTarget, alpha, texture_.drawnRect(), &texture_);
}

}  // namespace engine
