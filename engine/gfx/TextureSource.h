#pragma once
// One uploaded image: its pixels, kept in memory so any renderer (window, off-screen, a new
// one after a device loss) can upload it on first use, and that renderer's handle for it.
// A renderer that is the program's only one may release the pixels once it has uploaded them
// (the game's window does): the image keeps its size, and its memory is on the GPU alone.

#include <memory>
#include <string>

#include "engine/gfx/Bitmap.h"

namespace engine {

class TextureSource {
  public:
    TextureSource(Bitmap bitmap, std::string name = {})
        : bitmap_(std::move(bitmap)),
          width_(bitmap_.width()),
          height_(bitmap_.height()),
          name_(std::move(name)) {}
    TextureSource(const TextureSource&) = delete;
    TextureSource& operator=(const TextureSource&) = delete;

    // Empty once released.
    const Bitmap& bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool pixelsReleased() const { return released_; }
    // Frees the memory copy of the pixels (the uploaded copy stays the image). Only the renderer
    // that uploaded it calls this; it changes no image, so it is allowed on a const source.
    void releasePixels() const {
        bitmap_ = Bitmap();
        released_ = true;
    }
    const std::string& name() const { return name_; }

    // Replaces the pixels (text fields re-render into their source); renderers re-upload.
    void setBitmap(Bitmap b) {
        bitmap_ = std::move(b);
        width_ = bitmap_.width();
        height_ = bitmap_.height();
        released_ = false;
        ++version_;
    }
    unsigned version() const { return version_; }

    // The renderer-side object for these pixels. `owner` identifies the renderer that made it;
    // a handle of another (or a destroyed) renderer is ignored and replaced.
    struct GpuSlot {
        std::weak_ptr<const void> owner;
        std::shared_ptr<void> handle;
        unsigned version = 0;
        int rowsUploaded = 0;  // of `version`, from the top; the pixels go once all are
    };
    GpuSlot& gpu() const { return gpu_; }

  private:
    mutable Bitmap bitmap_;
    int width_ = 0;
    int height_ = 0;
    mutable bool released_ = false;
    std::string name_;
    unsigned version_ = 1;
    mutable GpuSlot gpu_;
};

}  // namespace engine
