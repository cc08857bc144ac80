// Bitmap's image files: PNG read straight into its pixels by libpng, other formats and writing
// through SDL_image, on the platform side.

#include <SDL.h>
#include <SDL_image.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "engine/gfx/Bitmap.h"
#include "engine/gfx/PngReader.h"

namespace engine {

namespace {
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
}  // namespace

Bitmap Bitmap::load(const std::filesystem::path& file) {
    // An empty optional, not an exception, is what sends a file on to SDL_image below.
    if (std::optional<Bitmap> png = readPng(file)) return std::move(*png);
    // Other formats through SDL_image, converted into the bitmap's pixels in one pass.
    SurfacePtr loaded{IMG_Load(file.string().c_str())};
    if (!loaded) throw std::runtime_error("cannot read image " + file.string() + ": " + IMG_GetError());
    // SDL_ConvertPixels gets only a format number and no palette, so an indexed image is first
    // expanded to RGBA through its surface, which knows its colours.
    if (SDL_ISPIXELFORMAT_INDEXED(loaded->format->format)) {
        loaded.reset(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (!loaded)
            throw std::runtime_error("cannot convert image " + file.string() + ": " + SDL_GetError());
    }
    Bitmap b = uninitialised(loaded->w, loaded->h);
    if (b.empty()) return b;
    SDL_LockSurface(loaded.get());
    // The result is kept in rc so that the surface is unlocked before a failure throws.
    const int rc = SDL_ConvertPixels(loaded->w, loaded->h, loaded->format->format, loaded->pixels,
                                     loaded->pitch, SDL_PIXELFORMAT_RGBA32, b.data(), b.pitch());
    SDL_UnlockSurface(loaded.get());
    if (rc != 0) throw std::runtime_error("cannot convert image " + file.string() + ": " + SDL_GetError());
    return b;
}

void Bitmap::savePng(const std::filesystem::path& file) const {
    // The surface borrows this bitmap's pixels without copying, and freeing it leaves them alone.
    // The const_cast is needed because SDL takes a mutable pointer; saving only reads through it.
    SurfacePtr s{SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels_.get()), width_, height_,
                                                    32, pitch(), SDL_PIXELFORMAT_RGBA32)};
    if (!s) throw std::runtime_error("cannot prepare image " + file.string() + ": " + SDL_GetError());
    if (IMG_SavePNG(s.get(), file.string().c_str()) != 0)
        throw std::runtime_error("cannot write image " + file.string() + ": " + IMG_GetError());
}

}  // namespace engine
