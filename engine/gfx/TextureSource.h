#pragma once
// One uploaded image: its pixels, kept in memory so any renderer (window, off-screen, a new
// one after a device loss) can upload it on first use, and that renderer's handle for it.

#include <memory>
#include <string>

#include "engine/gfx/Bitmap.h"

namespace engine {

class TextureSource {
  public:
    TextureSource(Bitmap bitmap, std::string name = {})
        : bitmap_(std::move(bitmap)), name_(std::move(name)) {}
    TextureSource(const TextureSource&) = delete;
    TextureSource& operator=(const TextureSource&) = delete;

    const Bitmap& bitmap() const { return bitmap_; }
    int width() const { return bitmap_.width(); }
    int height() const { return bitmap_.height(); }
    const std::string& name() const { return name_; }

    // Replaces the pixels (text fields re-render into their source); renderers re-upload.
    void setBitmap(Bitmap b) {
        bitmap_ = std::move(b);
        ++version_;
    }
    unsigned version() const { return version_; }

    // The renderer-side object for these pixels. `owner` identifies the renderer that made it;
    // a handle of another (or a destroyed) renderer is ignored and replaced.
    struct GpuSlot {
        std::weak_ptr<const void> owner;
        std::shared_ptr<void> handle;
        unsigned version = 0;
    };
    GpuSlot& gpu() const { return gpu_; }

  private:
    Bitmap bitmap_;
    std::string name_;
    unsigned version_ = 1;
    mutable GpuSlot gpu_;
};

}  // namespace engine
