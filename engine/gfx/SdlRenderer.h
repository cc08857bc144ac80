#pragma once
// Renderers over SDL's 2D renderer: a GPU-accelerated one into a window, and a software one
// into memory whose pixels can be read back and written as PNG. No display is needed for the
// off-screen renderer.

#include <memory>
#include <string>

#include "engine/gfx/Bitmap.h"
#include "engine/gfx/Renderer.h"

namespace engine {

class SdlRenderer : public Renderer {
  public:
    ~SdlRenderer() override;
    PixelSize outputSize() const override;
    void beginFrame(std::uint32_t clearRgb) override;
    void drawTriangles(const TextureSource* texture, BlendMode blend, std::span<const Vertex> vertices,
                       std::span<const int> indices) override;
    void endFrame() override;
    FrameStats lastFrameStats() const override { return last_; }

  protected:
    struct Impl;
    explicit SdlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    FrameStats current_, last_;
};

// Draws into the window whose native handle is given (an SDL_Window*); presents at endFrame.
class WindowRenderer final : public SdlRenderer {
  public:
    // Throws std::runtime_error when no renderer can be made for the window. With
    // `releaseUploadedPixels` it frees each texture's memory copy once uploaded: for a program
    // whose only renderer it is (see TextureSource).
    explicit WindowRenderer(void* sdlWindow, bool vsync = true, bool releaseUploadedPixels = false);
    // The off-screen renderer draws only the frames asked for, so it uploads nothing early.
    void prepare(const TextureSource& texture) override;
    bool prepareRows(const TextureSource& texture, int rows) override;
    std::string backendName() const;
};

// Draws into a width × height RGBA surface in memory.
class OffscreenRenderer final : public SdlRenderer {
  public:
    OffscreenRenderer(int width, int height);
    // The pixels of the last frame.
    Bitmap snapshot() const;
    void savePng(const std::string& path) const { snapshot().savePng(path); }
};

}  // namespace engine
