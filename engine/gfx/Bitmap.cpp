/*
 * Owns one tightly packed block of width * height * 4 bytes. The filling and copying constructors
 * both go through uninitialised, which checks the size and allocates, and then write the bytes.
 * Pixel access outside the bounds is harmless: reads give transparent black and writes are
 * dropped.
 */
#include "engine/gfx/Bitmap.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

namespace engine {

Bitmap::Bitmap(int width, int height, Rgba8 fill) : Bitmap(uninitialised(width, height)) {
    std::uint8_t* p = pixels_.get();
    for (std::size_t i = 0, n = byteSize(); i < n; i += 4) {
        p[i] = fill.r;
        p[i + 1] = fill.g;
        p[i + 2] = fill.b;
        p[i + 3] = fill.a;
    }
}

Bitmap Bitmap::uninitialised(int width, int height) {
    if (width < 0 || height < 0) throw std::invalid_argument("a bitmap's size cannot be negative");
    Bitmap b;
    b.width_ = width;
    b.height_ = height;
    // Default-initialised bytes, left as allocated (make_unique would zero them); the browser
    // build's library has no make_unique_for_overwrite.
    if (b.byteSize() > 0) b.pixels_.reset(new std::uint8_t[b.byteSize()]);
    return b;
}

Bitmap::Bitmap(const Bitmap& other) : Bitmap(uninitialised(other.width_, other.height_)) {
    if (pixels_) std::memcpy(pixels_.get(), other.pixels_.get(), byteSize());
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    // The copy is complete before it is moved in, so a failed allocation leaves this bitmap as it
    // was.
    if (this != &other) *this = Bitmap(other);
    return *this;
}

// The source's sizes are zeroed along with its pointer; otherwise its bounds checks would let
// accesses through to null pixels.
Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::move(other.pixels_)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::move(other.pixels_);
    return *this;
}

Rgba8 Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // The cast comes first so that the product is computed in std::size_t, not int. In a bitmap 10
    // wide, (2, 1) starts at byte (10 + 2) * 4 = 48.
    const std::uint8_t* p = pixels_.get() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Bitmap::setPixel(int x, int y, Rgba8 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = pixels_.get() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

}  // namespace engine
