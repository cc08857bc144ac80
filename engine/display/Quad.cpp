/*
 * Turns a local rectangle into four transformed, coloured vertices and hands them to the batch.
 * Plain quads use their own local rectangle for this, while subclasses can pass `emitQuad` another
 * rectangle and a texture.
 */
#include "engine/display/Quad.h"

#include "engine/gfx/RenderBatch.h"
#include "engine/gfx/Texture.h"

namespace engine {

Rect Quad::bounds(const DisplayObject* targetSpace) const {
    return transformationMatrixTo(targetSpace).transformRect(localRect());
}

void Quad::render(RenderBatch& batch, const Matrix& toTarget, double alpha) {
    emitQuad(batch, toTarget, alpha, localRect(), nullptr);
}

void Quad::emitQuad(RenderBatch& batch, const Matrix& m, double alpha, const Rect& r,
                    const Texture* texture) const {
    // Adding 0.5 rounds to the nearest step, so an alpha of 0.5 becomes 128. Alpha is expected to
    // lie between 0 and 1.
    const Rgba8 c{redOf(color_), greenOf(color_), blueOf(color_),
                  static_cast<std::uint8_t>(alpha * 255.0 + 0.5)};
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    const TextureSource* src = nullptr;
    if (texture && texture->valid()) {
        src = texture->source();
        const Rect& uv = texture->uv();
        u0 = static_cast<float>(uv.x);
        v0 = static_cast<float>(uv.y);
        u1 = static_cast<float>(uv.right());
        v1 = static_cast<float>(uv.bottom());
    }
    const auto corner = [&](double x, double y, float u, float v) {
        return Vertex{static_cast<float>(m.a * x + m.c * y + m.tx),
                      static_cast<float>(m.b * x + m.d * y + m.ty), c, u, v};
    };
    // The corners go row by row, top left, top right, bottom left, bottom right, not around the
    // outline.
    const Vertex q[4] = {corner(r.x, r.y, u0, v0), corner(r.right(), r.y, u1, v0),
                         corner(r.x, r.bottom(), u0, v1), corner(r.right(), r.bottom(), u1, v1)};
    batch.addQuad(src, blendMode(), q);
}

}  // namespace engine
