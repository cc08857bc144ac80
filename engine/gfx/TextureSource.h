#pragma once
// One uploaded image: its pixels, kept in memory so any renderer (window, off-screen, a new
// one after a device loss) can upload it on first use, and that renderer's handle for it.
// A renderer that is the program's only one may release the pixels once it has uploaded them
// (the game's window does): the image keeps its size, and its memory is on the GPU alone.
//
// An image read on demand knows its size and how to read its pixels (e.g. a page of an atlas
// file): it holds none until they are needed, and can give them and its uploaded copy up
// again (evict) while nothing shows it, to read them once more later.

#include <functional>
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
    // An image of `width` × `height` whose pixels `read` gives when they are needed. `read`
    // may run on any thread; it throws what it cannot read.
    TextureSource(int width, int height, std::function<Bitmap()> read, std::string name = {})
        : width_(width), height_(height), name_(std::move(name)), read_(std::move(read)) {}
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

    // Read on demand (see the constructor).
    bool onDemand() const { return static_cast<bool>(read_); }
    // An image read on demand that holds neither its pixels nor an upload of them.
    bool pixelsPending() const { return read_ && bitmap_.empty() && !released_; }
    // The pixels as the reader gives them, without keeping them (for a worker thread).
    Bitmap readPixels() const { return read_ ? read_() : Bitmap(); }
    // Takes pixels read by readPixels(); they must have the image's size.
    void adoptPixels(Bitmap b) const {
        if (b.width() != width_ || b.height() != height_) return;
        bitmap_ = std::move(b);
        released_ = false;
    }
    // Reads the pending pixels here and now.
    void loadPixels() const {
        if (pixelsPending()) adoptPixels(read_());
    }
    // Gives up the pixels and the uploaded copy of an image read on demand; a later use reads
    // them again. Nothing else changes.
    void evict() const {
        if (!read_) return;
        bitmap_ = Bitmap();
        released_ = false;
        gpu_ = {};
    }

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
    std::function<Bitmap()> read_;
};

}  // namespace engine
