#pragma once
// The scale of a slider question: one tick per whole value from the minimum to the maximum,
// spread from -320 to 280 in the dialog clip's coordinates, and the snapping of a pointer
// position to the nearest tick (the higher one on a tie).

#include <cstdint>

namespace nimbrel {

class SurveySliderScale {
  public:
    static constexpr double kFirstTick = -320;
    static constexpr double kLength = 600;

    // A maximum not above the minimum makes a scale of the minimum alone, its tick in the
    // middle of the scale (there is no spacing to divide the length by).
    SurveySliderScale(std::int32_t minimum, std::int32_t maximum);

    std::int32_t minimum() const { return min_; }
    std::int32_t maximum() const { return max_; }
    std::int64_t count() const { return std::int64_t{max_} - min_ + 1; }
    // The value a question starts at: the floor of the middle.
    std::int32_t initialValue() const;
    // The x of the tick of `value` (clamped to the scale).
    double tickX(std::int32_t value) const;
    // The value whose tick is nearest to `x`.
    std::int32_t snap(double x) const;

  private:
    std::int32_t min_, max_;
};

}  // namespace nimbrel
