#include "src/objects/Obstacles.h"

namespace nimbrel {

Obstacles::Obstacles(engine::AnimationClock& clock, std::int32_t type, std::int32_t type2,
                     std::int32_t distance, bool isStatic, std::string part, bool isTutObstacle)
    : clock_(clock),
      type_(type),
      type2_(type2),
      distance_(distance),
      isStatic_(isStatic),
      part_(std::move(part)),
      isTutObstacle_(isTutObstacle) {}

Obstacles::~Obstacles() = default;

}  // namespace nimbrel
