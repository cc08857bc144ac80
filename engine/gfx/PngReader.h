#pragma once
// PNG files decoded by libpng straight into a bitmap: every colour type, bit depth and
// interlacing comes out as 8-bit straight-alpha RGBA rows written once, in place.

#include <filesystem>
#include <optional>

#include "engine/gfx/Bitmap.h"

namespace engine {

// Images wider or taller than this are refused (no renderer takes them, and their size would
// overflow a 32-bit address space).
inline constexpr int kMaxPngSide = 16384;

// The file's pixels; nothing when the file does not start with the PNG signature. Throws
// std::runtime_error naming the file when it cannot be opened or is a broken PNG.
std::optional<Bitmap> readPng(const std::filesystem::path& file);

struct PngSize {
    int width = 0, height = 0;
};
// The size in the file's header, without decoding it. Throws std::runtime_error naming the
// file when it cannot be read, is no PNG or has a size out of range.
PngSize readPngSize(const std::filesystem::path& file);

}  // namespace engine
