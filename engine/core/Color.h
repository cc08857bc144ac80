#pragma once
// Colours as 0xRRGGBB plus a separate alpha, the way display objects carry them.

#include <cstdint>

namespace engine {

struct Rgba8 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

constexpr std::uint8_t redOf(std::uint32_t rgb) {
    return static_cast<std::uint8_t>((rgb >> 16) & 0xFF);
}
constexpr std::uint8_t greenOf(std::uint32_t rgb) {
    return static_cast<std::uint8_t>((rgb >> 8) & 0xFF);
}
constexpr std::uint8_t blueOf(std::uint32_t rgb) {
    return static_cast<std::uint8_t>(rgb & 0xFF);
}

}  // namespace engine
