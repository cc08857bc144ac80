#include "src/objects/Mate.h"

#include "engine/core/Numbers.h"
#include "src/Data.h"

namespace nimbrel {

Mate::Mate(engine::AnimationClock& clock, std::int32_t distance)
    : clock_(clock), distance_(distance), mateTime_(engine::toInt32(Data::timeForMate * 30)) {}

Mate::~Mate() = default;

void Mate::startMating() {}
void Mate::stopMating() {}
void Mate::remove() {}
void Mate::resume() {}

}  // namespace nimbrel
