#include "engine/gfx/Bitmap.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/gfx/PngReader.h"

namespace engine {

namespace {
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
}  // namespace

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
    if (this != &other) *this = Bitmap(other);
    return *this;
}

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

Bitmap Bitmap::load(const std::filesystem::path& file) {
    if (std::optional<Bitmap> png = readPng(file)) return std::move(*png);
    // Other formats through SDL_image, converted into the bitmap's pixels in one pass.
    SurfacePtr loaded{IMG_Load(file.string().c_str())};
    if (!loaded) throw std::runtime_error("cannot read image " + file.string() + ": " + IMG_GetError());
    if (SDL_ISPIXELFORMAT_INDEXED(loaded->format->format)) {
        loaded.reset(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (!loaded)
            throw std::runtime_error("cannot convert image " + file.string() + ": " + SDL_GetError());
    }
    Bitmap b = uninitialised(loaded->w, loaded->h);
    if (b.empty()) return b;
    SDL_LockSurface(loaded.get());
    const int rc = SDL_ConvertPixels(loaded->w, loaded->h, loaded->format->format, loaded->pixels,
                                     loaded->pitch, SDL_PIXELFORMAT_RGBA32, b.data(), b.pitch());
    SDL_UnlockSurface(loaded.get());
    if (rc != 0) throw std::runtime_error("cannot convert image " + file.string() + ": " + SDL_GetError());
    return b;
}

void Bitmap::savePng(const std::filesystem::path& file) const {
    SurfacePtr s{SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels_.get()), width_, height_,
                                                    32, pitch(), SDL_PIXELFORMAT_RGBA32)};
    if (!s) throw std::runtime_error("cannot prepare image " + file.string() + ": " + SDL_GetError());
    if (IMG_SavePNG(s.get(), file.string().c_str()) != 0)
        throw std::runtime_error("cannot write image " + file.string() + ": " + IMG_GetError());
}

Rgba8 Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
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
