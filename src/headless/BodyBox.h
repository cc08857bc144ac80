#pragma once
// Where a physics body lies on the stage: the box around its pieces. The physics space and the
// stage share their coordinates, so this is where the art the body outlines is drawn.

#include "engine/core/Geometry.h"
#include "engine/physics/PhysicsBody.h"

namespace nimbrel {

// The box around every piece of `body` as it is placed and turned now; a body without pieces
// gives an empty box at its position.
engine::Rect bodyBox(const engine::PhysicsBody& body);

}  // namespace nimbrel
