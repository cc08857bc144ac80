#include "engine/gfx/Bitmap.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace engine {

namespace {
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
}  // namespace

Bitmap::Bitmap(int width, int height, Rgba8 fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 4) {
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = fill.r;
        pixels_[i + 1] = fill.g;
        pixels_[i + 2] = fill.b;
        pixels_[i + 3] = fill.a;
    }
}

Bitmap Bitmap::load(const std::filesystem::path& file) {
    SurfacePtr loaded{IMG_Load(file.string().c_str())};
    if (!loaded) throw std::runtime_error("cannot read image " + file.string() + ": " + IMG_GetError());
    // Straight from the decoded image into the bitmap's pixels, with no third copy: an atlas is
    // tens of megabytes.
    if (!SDL_ISPIXELFORMAT_INDEXED(loaded->format->format)) {
        Bitmap b(Uninitialised{}, loaded->w, loaded->h);
        SDL_LockSurface(loaded.get());
        const int rc = SDL_ConvertPixels(loaded->w, loaded->h, loaded->format->format, loaded->pixels,
                                         loaded->pitch, SDL_PIXELFORMAT_RGBA32, b.data(), b.pitch());
        SDL_UnlockSurface(loaded.get());
        if (rc != 0)
            throw std::runtime_error("cannot convert image " + file.string() + ": " + SDL_GetError());
        return b;
    }
    SurfacePtr rgba{SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0)};
    if (!rgba) throw std::runtime_error("cannot convert image " + file.string() + ": " + SDL_GetError());
    Bitmap b(rgba->w, rgba->h);
    SDL_LockSurface(rgba.get());
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(
            b.pixels_.data() + static_cast<std::size_t>(y) * b.pitch(),
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
            static_cast<std::size_t>(b.pitch()));
    SDL_UnlockSurface(rgba.get());
    return b;
}

void Bitmap::savePng(const std::filesystem::path& file) const {
    SurfacePtr s{SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels_.data()), width_,
                                                    height_, 32, pitch(), SDL_PIXELFORMAT_RGBA32)};
    if (!s) throw std::runtime_error("cannot prepare image " + file.string() + ": " + SDL_GetError());
    if (IMG_SavePNG(s.get(), file.string().c_str()) != 0)
        throw std::runtime_error("cannot write image " + file.string() + ": " + IMG_GetError());
}

Bitmap::Bitmap(Uninitialised, int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 4) {}

Rgba8 Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Bitmap::setPixel(int x, int y, Rgba8 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

}  // namespace engine
