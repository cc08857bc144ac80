#pragma once
// The drawing backend behind the display list: textured, coloured triangles in physical
// pixels. Implementations: the SDL window renderer, the off-screen software renderer (PNG
// output) and a null renderer that only counts.

#include <cstdint>
#include <span>

#include "engine/core/Color.h"

namespace engine {

class TextureSource;

// Position in physical pixels, texture coordinates normalised to [0, 1]. Laid out like
// SDL_Vertex so the SDL backend hands batches over without copying.
struct Vertex {
    float x, y;
    Rgba8 color;
    float u, v;
};

enum class BlendMode { Normal, Add, Multiply, None };

struct PixelSize {
    int width = 0;
    int height = 0;
};

struct FrameStats {
    int drawCalls = 0;
    int triangles = 0;
};

class Renderer {
  public:
    virtual ~Renderer() = default;
    // Size of the drawing surface in physical pixels; may change between frames (resizing).
    virtual PixelSize outputSize() const = 0;
    virtual void beginFrame(std::uint32_t clearRgb) = 0;
    // `texture` null draws untextured (vertex colour only). Indices address `vertices`.
    virtual void drawTriangles(const TextureSource* texture, BlendMode blend,
                               std::span<const Vertex> vertices, std::span<const int> indices) = 0;
    virtual void endFrame() = 0;
    // Counts of the last finished frame.
    virtual FrameStats lastFrameStats() const = 0;
    // Uploads `texture` now rather than at its first draw (loading screens do this), so the
    // first frame that shows it does no upload. Renderers without uploads ignore it.
    virtual void prepare(const TextureSource& /*texture*/) {}
};

// Draws nothing; counts what it was asked to draw. For tests without pixels.
class NullRenderer final : public Renderer {
  public:
    explicit NullRenderer(PixelSize size = {1024, 768}) : size_(size) {}
    PixelSize outputSize() const override { return size_; }
    void setOutputSize(PixelSize s) { size_ = s; }
    void beginFrame(std::uint32_t) override { current_ = {}; }
    void drawTriangles(const TextureSource*, BlendMode, std::span<const Vertex>,
                       std::span<const int> indices) override {
        ++current_.drawCalls;
        current_.triangles += static_cast<int>(indices.size() / 3);
    }
    void endFrame() override {
        last_ = current_;
        ++frames_;
    }
    FrameStats lastFrameStats() const override { return last_; }
    int frames() const { return frames_; }

  private:
    PixelSize size_;
    FrameStats current_, last_;
    int frames_ = 0;
};

}  // namespace engine
