/*
 * Grows a box over the body's polygon vertices and circles in world coordinates.
 */
#include "src/headless/BodyBox.h"

#include <algorithm>
#include <limits>
#include <variant>

namespace nimbrel {

engine::Rect bodyBox(const engine::PhysicsBody& body) {
    constexpr double kFar = std::numeric_limits<double>::max();
    // The box starts inside out, so the first piece replaces all four sides.
    double left = kFar, top = kFar, right = -kFar, bottom = -kFar;
    const auto take = [&](engine::Point p, double radius) {
        left = std::min(left, p.x - radius);
        right = std::max(right, p.x + radius);
        top = std::min(top, p.y - radius);
        bottom = std::max(bottom, p.y + radius);
    };
    for (const engine::Shape& shape : body.shapes()) {
        // Vertices are converted before comparing, so the box fits the body as turned.
        if (const auto* polygon = std::get_if<engine::PolygonShape>(&shape))
            for (const engine::Point& vertex : polygon->vertices)
                take(body.localToWorld(vertex), 0);
        else if (const auto* circle = std::get_if<engine::CircleShape>(&shape))
            take(body.localToWorld(circle->centre), circle->radius);
    }
    // Still inside out means nothing was taken.
    if (left > right) return {body.position().x, body.position().y, 0, 0};
    // A lone circle at (10, 20), radius 5, gives {5, 15, 10, 10}.
    return {left, top, right - left, bottom - top};
}

}  // namespace nimbrel
