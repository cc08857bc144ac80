/*
 * Keeps two forms of a body in step: shapes_, the plain description in local coordinates, and the
 * Chipmunk body and shapes built from it. Placement lives only in the Chipmunk body, while changes
 * to the pieces go to shapes_ first and rebuildShapes() then remakes the Chipmunk shapes. When the
 * body is in a space, a new placement is also reported there, so that the next query sees it.
 */
#include <cmath>
#include <stdexcept>

#include "engine/physics/detail/Chipmunk.h"

namespace engine {

namespace {

// Chipmunk shapes for one piece; default material, filter and no collision type.
cpShape* makeShape(cpBody* body, const Shape& shape) {
    if (const auto* c = std::get_if<CircleShape>(&shape)) {
        return cpCircleShapeNew(body, c->radius, cpv(c->centre.x, c->centre.y));
    }
    const auto& v = std::get<PolygonShape>(shape).vertices;
    std::vector<cpVect> verts;
    verts.reserve(v.size());
    for (const Point& p : v)
        verts.push_back(cpv(p.x, p.y));
    // Chipmunk copies the vertices and takes their convex hull, so the local vector may go and
    // either winding works. The final 0.0 adds no rounding radius to the corners.
    return cpPolyShapeNew(body, static_cast<int>(verts.size()), verts.data(), cpTransformIdentity, 0.0);
}

void checkShape(const Shape& shape) {
    auto finite = [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    if (const auto* c = std::get_if<CircleShape>(&shape)) {
        if (!finite(c->centre) || !std::isfinite(c->radius) || c->radius <= 0) {
            throw std::invalid_argument("physics body: a circle needs a finite centre and a positive radius");
        }
        return;
    }
    const auto& v = std::get<PolygonShape>(shape).vertices;
    if (v.size() < 3) throw std::invalid_argument("physics body: a polygon needs at least 3 vertices");
    for (const Point& p : v) {
        if (!finite(p)) throw std::invalid_argument("physics body: a polygon vertex is not finite");
    }
}

}  // namespace

// Shapes point at their body, so they go first. They must already be out of any space: the space
// shares ownership of its bodies and detaches them before letting go. The body is null when
// checkShape() threw in the constructor.
PhysicsBody::Impl::~Impl() {
    for (cpShape* s : shapes)
        cpShapeFree(s);
    if (body) cpBodyFree(body);
}

PhysicsBody::PhysicsBody(Key, std::vector<Shape> shapes)
    : impl_(std::make_unique<Impl>()), shapes_(std::move(shapes)) {
    // All pieces are checked before any Chipmunk object is made from them.
    for (const Shape& s : shapes_)
        checkShape(s);
    // Static bodies: moved only by code, and cheap to reindex when moved (their index keeps no
    // collision pairs among themselves).
    impl_->body = cpBodyNewStatic();
    // PhysicsSpace finds the owner of a Chipmunk shape through this pointer.
    cpBodySetUserData(impl_->body, this);
    for (const Shape& s : shapes_)
        impl_->shapes.push_back(makeShape(impl_->body, s));
}

std::shared_ptr<PhysicsBody> PhysicsBody::create(std::vector<Shape> shapes) {
    return std::make_shared<PhysicsBody>(Key{}, std::move(shapes));
}

// Defined here because deleting impl_ needs the complete Impl, which the header only declares.
PhysicsBody::~PhysicsBody() = default;

std::shared_ptr<PhysicsBody> PhysicsBody::clone() const {
    auto copy = create(shapes_);
    copy->setPosition(position());
    copy->setAngle(angle());
    return copy;
}

Point PhysicsBody::position() const {
    const cpVect p = cpBodyGetPosition(impl_->body);
    return {p.x, p.y};
}

void PhysicsBody::setPosition(Point p) {
    // A position that is not a finite number (from unusable tuning values, say) would abort
    // inside the physics library; the body keeps its place instead.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const cpVect before = cpBodyGetPosition(impl_->body);
    // Must be taken before the body is moved. Going from (10, 5) to (13, 5) records (3, 0), from
    // which the space sizes its index boxes; setAngle() leaves this value alone.
    lastMove_ = {p.x - before.x, p.y - before.y};
    cpBodySetPosition(impl_->body, cpv(p.x, p.y));
    if (space_) space_->reindex(*this);
}

double PhysicsBody::angle() const {
    return cpBodyGetAngle(impl_->body);
}

void PhysicsBody::setAngle(double radians) {
    if (!std::isfinite(radians)) return;
    cpBodySetAngle(impl_->body, radians);
    if (space_) space_->reindex(*this);
}

Point PhysicsBody::localToWorld(Point local) const {
    const cpVect w = cpBodyLocalToWorld(impl_->body, cpv(local.x, local.y));
    return {w.x, w.y};
}

void PhysicsBody::mirrorX() {
    for (Shape& s : shapes_)
        s = mirroredX(s);
    rebuildShapes();
}

void PhysicsBody::translateShapes(Point offset) {
    for (Shape& s : shapes_)
        s = translated(s, offset);
    rebuildShapes();
}

void PhysicsBody::rebuildShapes() {
    cpSpace* space = space_ ? space_->impl_->space : nullptr;
    for (cpShape* s : impl_->shapes) {
        // A shape must leave the space before it is freed, or the space's index would keep a
        // dangling pointer.
        if (space) cpSpaceRemoveShape(space, s);
        cpShapeFree(s);
    }
    impl_->shapes.clear();
    for (const Shape& s : shapes_) {
        impl_->shapes.push_back(makeShape(impl_->body, s));
        if (space) cpSpaceAddShape(space, impl_->shapes.back());
    }
}

}  // namespace engine
