#include "engine/app/Random.h"

#include <algorithm>
#include <cmath>

namespace engine {

double SeededRandom::next() {
    // 53 random bits give every double in [0, 1) with a 2^-53 step.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

double ScriptedRandom::next() {
    if (values_.empty()) return 0.0;
    const double v = values_[drawn_++ % values_.size()];
    if (!(v >= 0.0)) return 0.0;
    return std::min(v, std::nextafter(1.0, 0.0));
}

}  // namespace engine
