#pragma once
// Private to engine/physics: the Chipmunk objects behind PhysicsBody and PhysicsSpace.

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>

#include <vector>

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSpace.h"

namespace engine {

struct PhysicsBody::Impl {
    cpBody* body = nullptr;
    std::vector<cpShape*> shapes;
    ~Impl();
};

struct PhysicsSpace::Impl {
    cpSpace* space = nullptr;
    ~Impl();
};

}  // namespace engine
