#pragma once
// A rectangle of a TextureSource, optionally placed inside a larger logical frame (atlas
// trimming), and optionally stored at a lower resolution than it is drawn (a smooth picture
// kept at half size and drawn filtered at its whole size). Copying a Texture is cheap: it
// shares its source.

#include <memory>
#include <optional>

#include "engine/core/Geometry.h"
#include "engine/gfx/TextureSource.h"

namespace engine {

class Texture {
  public:
    Texture() = default;
    // `region` in pixels of `source`; `frame` as in atlas descriptors: x and y are the offset
    // of the frame's origin from the region's (zero or negative), width and height its size.
    // `scale` is the size one of the region's pixels is drawn at (2: stored at half size); the
    // frame is in drawn pixels.
    Texture(std::shared_ptr<const TextureSource> source, Rect region, std::optional<Rect> frame = {},
            double scale = 1)
        : source_(std::move(source)), region_(region), frame_(frame), scale_(scale) {
        if (source_ && source_->width() > 0 && source_->height() > 0)
            uv_ = {region_.x / source_->width(), region_.y / source_->height(),
                   region_.width / source_->width(), region_.height / source_->height()};
    }
    // The whole source.
    static Texture whole(std::shared_ptr<const TextureSource> source) {
        const Rect r{0, 0, double(source->width()), double(source->height())};
        return Texture(std::move(source), r);
    }

    bool valid() const { return source_ != nullptr; }
    const TextureSource* source() const { return source_.get(); }
    const std::shared_ptr<const TextureSource>& sharedSource() const { return source_; }
    const Rect& region() const { return region_; }
    const std::optional<Rect>& frame() const { return frame_; }
    double scale() const { return scale_; }
    // The region in texture coordinates, each in [0, 1].
    const Rect& uv() const { return uv_; }

    // Logical size: the frame's if there is one, else the region's as drawn.
    double width() const { return frame_ ? frame_->width : region_.width * scale_; }
    double height() const { return frame_ ? frame_->height : region_.height * scale_; }
    // Where the region's pixels are drawn inside the logical rectangle (0, 0, width, height).
    Rect drawnRect() const {
        const double w = region_.width * scale_, h = region_.height * scale_;
        return frame_ ? Rect{-frame_->x, -frame_->y, w, h} : Rect{0, 0, w, h};
    }

  private:
    std::shared_ptr<const TextureSource> source_;
    Rect region_;
    std::optional<Rect> frame_;
    double scale_ = 1;
    Rect uv_{0, 0, 1, 1};
};

}  // namespace engine
