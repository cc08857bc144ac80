/*
 * Computes centroids and moved or mirrored copies of shapes, leaving its arguments unchanged.
 * centroidOf() adds up the area and first moments that momentsOf() gives for each piece, then
 * divides; PhysicsBody replaces its pieces with the results of translated() and mirroredX().
 */
#include "engine/physics/Shape.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {

struct Moments {
    double area = 0, x = 0, y = 0;  // area and first moments
};

Moments momentsOf(const Shape& shape) {
    if (const auto* c = std::get_if<CircleShape>(&shape)) {
        const double a = std::numbers::pi * c->radius * c->radius;
        return {a, a * c->centre.x, a * c->centre.y};
    }
    const auto& v = std::get<PolygonShape>(shape).vertices;
    // Shoelace sums; their sign follows the winding, which the quotient cancels.
    double a2 = 0, cx = 0, cy = 0;
    // The square (0,0), (2,0), (2,2), (0,2) gives a2 = 8 and cx = 24, so area 4 and x moment 4 *
    // 24 / 24 = 4: centroid x is 1. Reversed, both sums change sign and the result stays.
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Point p = v[i], q = v[(i + 1) % v.size()];
        const double cross = p.x * q.y - q.x * p.y;
        a2 += cross;
        cx += (p.x + q.x) * cross;
        cy += (p.y + q.y) * cross;
    }
    // Points on one line enclose nothing; zero moments keep them out of the sum and avoid a
    // division by zero.
    if (a2 == 0) return {};
    const double area = std::abs(a2) / 2;
    return {area, area * cx / (3 * a2), area * cy / (3 * a2)};
}

}  // namespace

Point centroidOf(const std::vector<Shape>& shapes) {
    // A lone circle: its centre, exactly.
    if (shapes.size() == 1) {
        if (const auto* c = std::get_if<CircleShape>(&shapes[0])) return c->centre;
    }
    Moments sum;
    for (const Shape& s : shapes) {
        const Moments m = momentsOf(s);
        sum.area += m.area, sum.x += m.x, sum.y += m.y;
    }
    // Areas 4 at x = 1 and 12 at x = 5 give (4 + 60) / 16 = 4. Where pieces overlap, the shared
    // area counts once for each.
    if (sum.area > 0) return {sum.x / sum.area, sum.y / sum.area};
    // Degenerate pieces only: the mean of their points.
    double x = 0, y = 0;
    int n = 0;
    for (const Shape& s : shapes) {
        if (const auto* c = std::get_if<CircleShape>(&s)) {
            x += c->centre.x, y += c->centre.y, ++n;
        } else {
            for (const Point& p : std::get<PolygonShape>(s).vertices)
                x += p.x, y += p.y, ++n;
        }
    }
    return n ? Point{x / n, y / n} : Point{};
}

Shape translated(const Shape& shape, Point offset) {
    if (const auto* c = std::get_if<CircleShape>(&shape)) {
        return CircleShape{{c->centre.x + offset.x, c->centre.y + offset.y}, c->radius};
    }
    PolygonShape p = std::get<PolygonShape>(shape);
    for (Point& v : p.vertices)
        v = {v.x + offset.x, v.y + offset.y};
    return p;
}

Shape mirroredX(const Shape& shape) {
    if (const auto* c = std::get_if<CircleShape>(&shape)) {
        return CircleShape{{-c->centre.x, c->centre.y}, c->radius};
    }
    PolygonShape p = std::get<PolygonShape>(shape);
    // Vertex order is kept, so the winding reverses.
    for (Point& v : p.vertices)
        v.x = -v.x;
    return p;
}

}  // namespace engine
