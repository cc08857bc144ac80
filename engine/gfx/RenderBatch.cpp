/*
 * Gathers quads in drawing order and sends them when the texture or blend mode changes. The last
 * batch goes out only through an explicit flush, while its texture must still be alive.
 */
#include "engine/gfx/RenderBatch.h"

namespace engine {

void RenderBatch::addQuad(const TextureSource* texture, BlendMode blend, const Vertex (&corners)[4]) {
    if (!vertices_.empty() && (texture != texture_ || blend != blend_)) flush();
    texture_ = texture;
    blend_ = blend;
    const int base = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), corners, corners + 4);
    // A quad at base 4 adds 4, 5, 6 and 5, 7, 6. Flushing keeps the indices, so after a batch of
    // three quads (18 indices) the next three add none.
    if (indices_.size() < vertices_.size() / 4 * 6)
        indices_.insert(indices_.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
}

void RenderBatch::flush() {
    if (vertices_.empty()) return;
    renderer_.drawTriangles(texture_, blend_, vertices_,
                            std::span<const int>(indices_.data(), vertices_.size() / 4 * 6));
    vertices_.clear();
}

}  // namespace engine
