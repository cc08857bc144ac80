#pragma once
// Pixels in memory: 8-bit RGBA, straight alpha, rows top to bottom.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/core/Color.h"

namespace engine {

class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(int width, int height, Rgba8 fill = {0, 0, 0, 0});
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;

    // Reads a PNG (or any other format SDL_image knows). A PNG of any colour type, depth or
    // interlacing is decoded by libpng straight into the bitmap's pixels, with no other buffer.
    // Throws std::runtime_error naming the file.
    static Bitmap load(const std::filesystem::path& file);
    // Writes a PNG. Throws std::runtime_error naming the file.
    void savePng(const std::filesystem::path& file) const;

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    Rgba8 pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba8 c);
    const std::uint8_t* data() const { return pixels_.get(); }
    std::uint8_t* data() { return pixels_.get(); }
    int pitch() const { return width_ * 4; }
    std::size_t byteSize() const { return static_cast<std::size_t>(width_) * height_ * 4; }

    // Pixels left as the allocator gives them, for a caller that overwrites every byte.
    static Bitmap uninitialised(int width, int height);

  private:
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<std::uint8_t[]> pixels_;
};

}  // namespace engine
