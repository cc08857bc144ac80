#pragma once
// A physics body that code places: never moved or turned by the engine's dynamics, it exists
// to answer overlap queries (PhysicsSpace::overlapping). It is made of convex pieces in local
// coordinates and carries a slot of user data for whoever drew it.
//
// Bodies are shared (std::shared_ptr): a space keeps every body it holds alive. A body is in
// at most one space at a time.

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/physics/Shape.h"

namespace engine {

class PhysicsSpace;

class PhysicsBody final {
  public:
    // A body at (0, 0), angle 0, with `shapes` in its local coordinates.
    static std::shared_ptr<PhysicsBody> create(std::vector<Shape> shapes);
    ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    // An independent body with the same pieces, position and angle; in no space, with empty
    // user data.
    std::shared_ptr<PhysicsBody> clone() const;

    // A position or angle that is not a finite number is ignored: the body stays as it was.
    Point position() const;
    void setPosition(Point p);
    // Radians; positive turns clockwise on screen (y grows downwards).
    double angle() const;
    void setAngle(double radians);

    // Body-local to world coordinates under the current position and angle.
    Point localToWorld(Point local) const;

    // The pieces in local coordinates, as they are now.
    const std::vector<Shape>& shapes() const { return shapes_; }
    // Mirrors every piece about the local y axis (x becomes −x); twice restores them.
    void mirrorX();
    // Moves every piece by `offset` in local coordinates.
    void translateShapes(Point offset);

    // The space holding the body, or null.
    PhysicsSpace* space() const { return space_; }

    std::any& userData() { return userData_; }
    const std::any& userData() const { return userData_; }

    struct Impl;
    Impl& impl() const { return *impl_; }

  private:
    struct Key {
        explicit Key() = default;
    };  // only create() makes bodies

  public:
    PhysicsBody(Key, std::vector<Shape> shapes);

  private:
    void rebuildShapes();
    friend class PhysicsSpace;

    std::unique_ptr<Impl> impl_;
    std::vector<Shape> shapes_;
    std::any userData_;
    PhysicsSpace* space_ = nullptr;
    std::uint64_t order_ = 0;  // place in the space's body list, for ordered answers
    bool moved_ = false;       // listed in the space's bodies to reindex
    Point lastMove_{0, 0};     // the last change of position, which the index expects again
};

}  // namespace engine
