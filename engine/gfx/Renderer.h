#pragma once
// The drawing backend behind the display list: textured, coloured triangles in physical
// pixels. Implementations: the SDL window renderer, the off-screen software renderer (PNG
// output) and a null renderer that only counts.

#include <cstdint>
#include <span>

#include "engine/core/Color.h"
#include "engine/gfx/TextureSource.h"

namespace engine {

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
    // Uploads at most `rows` more rows of `texture` (a loading screen spreads a large image over
    // several frames this way); true once all of it is uploaded. With 0 rows it only makes the
    // texture, which on a software renderer costs as much as a large band. A draw of a texture
    // uploaded in part uploads the rest first. By default the whole texture at once, as
    // prepare().
    virtual bool prepareRows(const TextureSource& texture, int /*rows*/) {
        prepare(texture);
        return true;
    }
};

// Draws nothing; counts what it was asked to draw. For tests without pixels.
class NullRenderer final : public Renderer {
  public:
    // With `discardPixels` a texture handed to prepare() loses its memory copy, as if uploaded:
    // for a run whose pictures no renderer ever takes (a headless game that draws nothing).
    explicit NullRenderer(PixelSize size = {1024, 768}, bool discardPixels = false)
        : size_(size), discardPixels_(discardPixels) {}
    void prepare(const TextureSource& texture) override {
        if (discardPixels_) texture.releasePixels();
    }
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
    bool discardPixels_ = false;
    FrameStats current_, last_;
    int frames_ = 0;
};

}  // namespace engine
