#include "src/objects/Food.h"

namespace nimbrel {

Food::Food(engine::AnimationClock& clock, std::int32_t type, std::int32_t distance, double energy,
           std::int32_t time, double movementSpeed)
    : clock_(clock),
      type_(type),
      distance_(distance),
      energy_(energy),
      totalenergy_(energy),
      time_(time),
      movementSpeed_(movementSpeed) {}

Food::~Food() = default;

void Food::setEnergy(double v) {
    energy_ = v;
}

void Food::setMovementDirection(std::int32_t v) {
    movementDirection_ = v;
}

void Food::stopFood() {
    movementSpeed_ = 0;
}

void Food::startParticle() {}

void Food::remove(bool) {}

void Food::resume() {}

}  // namespace nimbrel
