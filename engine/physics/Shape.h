#pragma once
// The pieces a physics body is made of, in the body's local coordinates (points, y down).

#include <variant>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {

// A convex polygon; its vertices in order, either winding.
struct PolygonShape {
    std::vector<Point> vertices;
    friend bool operator==(const PolygonShape&, const PolygonShape&) = default;
};

struct CircleShape {
    Point centre;
    double radius = 0;
    friend bool operator==(const CircleShape&, const CircleShape&) = default;
};

using Shape = std::variant<PolygonShape, CircleShape>;

// The area-weighted centroid of the pieces (a lone circle's centre). Pieces of no area count
// by their vertex mean only when every piece is without area; no pieces give (0, 0).
Point centroidOf(const std::vector<Shape>& shapes);

// The shape moved by `offset`.
Shape translated(const Shape& shape, Point offset);
// The shape mirrored about the local y axis (x becomes −x).
Shape mirroredX(const Shape& shape);

}  // namespace engine
