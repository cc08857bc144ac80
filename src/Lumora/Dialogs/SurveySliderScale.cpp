/*
 * Turns values into positions and back: tickX gives a value's x, and snap finds the value for an x
 * by comparing the ticks on both sides. A scale of one value is handled apart in both, as it has
 * no gaps to divide by.
 */
#include "src/Lumora/Dialogs/SurveySliderScale.h"

#include <algorithm>
#include <cmath>

namespace nimbrel {

SurveySliderScale::SurveySliderScale(std::int32_t minimum, std::int32_t maximum)
    : min_(minimum), max_(std::max(minimum, maximum)) {}

std::int32_t SurveySliderScale::initialValue() const {
    // Adding as doubles can't overflow, and floor rounds down below zero too: -3 to 0 starts at
    // -2, not -1.
    return static_cast<std::int32_t>(std::floor((static_cast<double>(min_) + max_) / 2.0));
}

double SurveySliderScale::tickX(std::int32_t value) const {
    if (count() == 1) return kFirstTick + kLength / 2;
    const std::int64_t i = std::clamp<std::int64_t>(std::int64_t{value} - min_, 0, count() - 1);
    // On a scale of 0 to 10, value 3 lies at 600 × 3 / 10 - 320 = -140.
    return kLength * static_cast<double>(i) / static_cast<double>(count() - 1) + kFirstTick;
}

std::int32_t SurveySliderScale::snap(double x) const {
    if (count() == 1 || x <= kFirstTick) return min_;
    if (x >= kFirstTick + kLength) return max_;
    const double spacing = kLength / static_cast<double>(count() - 1);
    std::int64_t i = static_cast<std::int64_t>(std::floor((x - kFirstTick) / spacing));
    // Stops one short of the last tick so that a right neighbour exists even if the division
    // rounds up.
    i = std::clamp<std::int64_t>(i, 0, count() - 2);
    const auto left = static_cast<std::int32_t>(min_ + i);
    const auto right = static_cast<std::int32_t>(left + 1);
    // On a scale of 0 to 10, x = -150 lies between 2 at -200 and 3 at -140; 50 is at least 10, so
    // 3 wins.
    return x - tickX(left) >= tickX(right) - x ? right : left;
}

}  // namespace nimbrel
