#pragma once
// Pixels in memory: 8-bit RGBA, straight alpha, rows top to bottom.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/core/Color.h"

namespace engine {

class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(int width, int height, Rgba8 fill = {0, 0, 0, 0});

    // Reads a PNG (or any format SDL_image knows). Throws std::runtime_error naming the file.
    static Bitmap load(const std::filesystem::path& file);
    // Writes a PNG. Throws std::runtime_error naming the file.
    void savePng(const std::filesystem::path& file) const;

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    Rgba8 pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba8 c);
    const std::uint8_t* data() const { return pixels_.data(); }
    std::uint8_t* data() { return pixels_.data(); }
    int pitch() const { return width_ * 4; }

  private:
    struct Uninitialised {};
    // Pixels about to be overwritten whole (zeroed, not filled).
    Bitmap(Uninitialised, int width, int height);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace engine
