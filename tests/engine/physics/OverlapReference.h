/*
 * Works out from plain coordinates whether two bodies overlap and how near they are to a change of
 * answer. worldShapes turns a body's local pieces into world ones; bodiesOverlap tries them pair
 * by pair through piecesOverlap, which picks the circle, polygon or mixed test. clearance measures
 * the same world pieces, so a caller can leave out placements too close to touching to judge. The
 * functions share no state.
 */
#pragma once
// An independent overlap test for convex pieces (separating axes for polygons, nearest points
// for circles), written without the physics engine, that the engine's answers are checked
// against. Pieces are given in world coordinates.

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "engine/physics/PhysicsBody.h"

namespace engine::testing {

inline std::vector<Shape> worldShapes(const PhysicsBody& body) {
    std::vector<Shape> out;
    for (const Shape& s : body.shapes()) {
        if (const auto* c = std::get_if<CircleShape>(&s)) {
            out.push_back(CircleShape{body.localToWorld(c->centre), c->radius});
        } else {
            PolygonShape p;
            for (const Point& v : std::get<PolygonShape>(s).vertices)
                p.vertices.push_back(body.localToWorld(v));
            out.push_back(p);
        }
    }
    return out;
}

inline void project(const std::vector<Point>& v, Point axis, double& lo, double& hi) {
    // Starting from an inverted interval lets the first vertex set both ends; lo must be assigned
    // first because hi is taken from it.
    lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const Point& p : v) {
        const double d = p.x * axis.x + p.y * axis.y;
        lo = std::min(lo, d), hi = std::max(hi, d);
    }
}

// Separating-axis test: true when some edge normal separates the two polygons.
inline bool polygonsOverlap(const std::vector<Point>& a, const std::vector<Point>& b) {
    for (const auto* poly : {&a, &b}) {
        for (std::size_t i = 0; i < poly->size(); ++i) {
            const Point p = (*poly)[i], q = (*poly)[(i + 1) % poly->size()];
            // The axis is the edge turned by a quarter and not scaled to length 1: the edge (0, 0)
            // to (10, 0) gives (0, -10). Both polygons are projected on the same axis, so its
            // length does not affect the comparison.
            const Point axis{q.y - p.y, p.x - q.x};
            double alo, ahi, blo, bhi;
            project(a, axis, alo, ahi);
            project(b, axis, blo, bhi);
            // One gap proves the polygons apart. The comparison is strict, so polygons that merely
            // touch count as overlapping, unlike circles below.
            if (ahi < blo || bhi < alo) return false;
        }
    }
    return true;
}

inline double distanceToSegment(Point c, Point p, Point q) {
    const double dx = q.x - p.x, dy = q.y - p.y, len2 = dx * dx + dy * dy;
    // t is the foot of the perpendicular, held to the segment: for c (13, 13) and the edge (10, 0)
    // to (10, 10) it is 1.3, clamped to 1, so the distance is taken to the corner, about 4.24. A
    // zero-length edge uses its start point.
    const double t = len2 > 0 ? std::clamp(((c.x - p.x) * dx + (c.y - p.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(c.x - (p.x + t * dx), c.y - (p.y + t * dy));
}

inline bool insideConvex(Point c, const std::vector<Point>& v) {
    double sign = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Point p = v[i], q = v[(i + 1) % v.size()];
        const double cross = (q.x - p.x) * (c.y - p.y) - (q.y - p.y) * (c.x - p.x);
        // The cross products must agree in sign, whichever way the vertices wind; zero means on
        // the edge's line and decides nothing.
        if (cross != 0) {
            if (sign != 0 && (cross > 0) != (sign > 0)) return false;
            sign = cross;
        }
    }
    return true;
}

inline bool circlePolygonOverlap(const CircleShape& c, const std::vector<Point>& v) {
    // A circle wholly inside the polygon may reach no edge, so its centre is tested first.
    if (insideConvex(c.centre, v)) return true;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (distanceToSegment(c.centre, v[i], v[(i + 1) % v.size()]) < c.radius) return true;
    }
    return false;
}

inline bool piecesOverlap(const Shape& a, const Shape& b) {
    const auto* ca = std::get_if<CircleShape>(&a);
    const auto* cb = std::get_if<CircleShape>(&b);
    if (ca && cb)
        return std::hypot(ca->centre.x - cb->centre.x, ca->centre.y - cb->centre.y) < ca->radius + cb->radius;
    if (ca) return circlePolygonOverlap(*ca, std::get<PolygonShape>(b).vertices);
    if (cb) return circlePolygonOverlap(*cb, std::get<PolygonShape>(a).vertices);
    return polygonsOverlap(std::get<PolygonShape>(a).vertices, std::get<PolygonShape>(b).vertices);
}

inline bool bodiesOverlap(const PhysicsBody& a, const PhysicsBody& b) {
    for (const Shape& sa : worldShapes(a)) {
        for (const Shape& sb : worldShapes(b)) {
            if (piecesOverlap(sa, sb)) return true;
        }
    }
    return false;
}

// How deep the closest call between two bodies is, to keep table cases away from mere touching:
// the smallest distance from any world vertex of one to any edge of the other.
inline double clearance(const PhysicsBody& a, const PhysicsBody& b) {
    double best = std::numeric_limits<double>::infinity();
    auto points = [](const Shape& s) {
        if (const auto* c = std::get_if<CircleShape>(&s)) return std::vector<Point>{c->centre};
        return std::get<PolygonShape>(s).vertices;
    };
    auto edges = [&](const std::vector<Shape>& from, const std::vector<Shape>& to) {
        for (const Shape& s : from) {
            const auto* cs = std::get_if<CircleShape>(&s);
            const double r = cs ? cs->radius : 0.0;
            for (const Point& p : points(s)) {
                for (const Shape& t : to) {
                    if (const auto* c = std::get_if<CircleShape>(&t)) {
                        // The absolute value makes a deep overlap count as far from touching, just
                        // like a wide gap: radii 10 and 5 with centres 3 apart give 12.
                        best = std::min(
                            best, std::abs(std::hypot(p.x - c->centre.x, p.y - c->centre.y) - c->radius - r));
                        continue;
                    }
                    const auto& v = std::get<PolygonShape>(t).vertices;
                    for (std::size_t i = 0; i < v.size(); ++i) {
                        best =
                            std::min(best, std::abs(distanceToSegment(p, v[i], v[(i + 1) % v.size()]) - r));
                    }
                }
            }
        }
    };
    const auto wa = worldShapes(a), wb = worldShapes(b);
    edges(wa, wb);
    // Both directions are needed, as a vertex of either body may be nearest to the middle of the
    // other's edge.
    edges(wb, wa);
    return best;
}

}  // namespace engine::testing
