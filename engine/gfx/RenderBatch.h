#pragma once
// Collects quads into as few draw calls as possible: consecutive quads that share a texture
// source and blend mode go out as one triangle list.

#include <vector>

#include "engine/gfx/Renderer.h"

namespace engine {

class RenderBatch {
  public:
    explicit RenderBatch(Renderer& renderer) : renderer_(renderer) { vertices_.reserve(4096); }
    RenderBatch(const RenderBatch&) = delete;
    RenderBatch& operator=(const RenderBatch&) = delete;

    // Corners in order top-left, top-right, bottom-left, bottom-right.
    void addQuad(const TextureSource* texture, BlendMode blend, const Vertex (&corners)[4]);
    void flush();
    Renderer& renderer() { return renderer_; }

  private:
    Renderer& renderer_;
    const TextureSource* texture_ = nullptr;
    BlendMode blend_ = BlendMode::Normal;
    std::vector<Vertex> vertices_;
    // Every quad uses the same index pattern, so the list only ever grows; a flush hands over
    // its first 6 × quads entries.
    std::vector<int> indices_;
};

}  // namespace engine
