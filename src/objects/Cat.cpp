#include "src/objects/Cat.h"

#include "src/Data.h"

namespace nimbrel {

Cat::Cat(engine::AnimationClock& clock, double distance)
    : clock_(clock), distance_(distance), walkSpeed_(Data::catMovement) {}

Cat::~Cat() = default;

void Cat::setMode(const std::string& mode) {
    mode_ = mode;
}

void Cat::setMovementDirection(std::int32_t v) {
    movementDirection_ = v;
}

bool Cat::hasPounced() const {
    return true;
}

void Cat::remove() {}
void Cat::resume() {}

}  // namespace nimbrel
