#include "src/objects/Hit.h"

namespace nimbrel {

Hit::Hit() = default;
Hit::~Hit() = default;

void Hit::reset() {}

}  // namespace nimbrel
