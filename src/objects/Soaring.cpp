#include "src/objects/Soaring.h"

namespace nimbrel {

Soaring::Soaring(engine::AnimationClock& clock, std::int32_t distance) : clock_(clock), distance_(distance) {}
Soaring::~Soaring() = default;

void Soaring::remove() {}
void Soaring::resume() {}

}  // namespace nimbrel
