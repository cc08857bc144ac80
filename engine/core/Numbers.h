#pragma once
// The number conversions the game's rules are written in.
//   toNumber:   text to number; trimmed, empty is 0, anything else that is not a number is NaN
//   toInt32:    truncation toward zero; NaN and infinities are 0; out of range wraps modulo 2^32
//   roundHalfUp: nearest whole number, halves towards +infinity (round(-0.5) == 0)
//   randomInt1: a whole number from 1 to n, ceil(r · n);  randomInt0: from 0 to n − 1, floor(r · n)

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// The text without the white space around it.
std::string_view trimmed(std::string_view text);

double toNumber(std::string_view text);
// Plain decimal notation only ("-12.5", "3e4"), the whole text, nothing around it: no "inf",
// "nan", hexadecimal or leading "+". None for anything else or a value out of range.
std::optional<double> decimalNumber(std::string_view text);

constexpr std::int32_t toInt32(double v) {
    if (!(v == v) || v == INFINITY || v == -INFINITY) return 0;
    const double t = v < 0 ? -std::floor(-v) : std::floor(v);
    // Reduce modulo 2^32 into [0, 2^32), then reinterpret as signed.
    constexpr double kTwo32 = 4294967296.0;
    double m = std::fmod(t, kTwo32);
    if (m < 0) m += kTwo32;
    const auto u = static_cast<std::uint32_t>(m);
    return static_cast<std::int32_t>(u);
}

inline double roundHalfUp(double v) {
    return std::floor(v + 0.5);
}

inline int randomInt1(double r, int n) {
    return static_cast<int>(std::ceil(r * n));
}
inline int randomInt0(double r, int n) {
    return static_cast<int>(std::floor(r * n));
}

}  // namespace engine
