#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/physics/detail/Chipmunk.h"

namespace engine {

PhysicsSpace::Impl::~Impl() {
    if (space) cpSpaceFree(space);
}

namespace {

// Debian's Chipmunk is built with its debug checks on, and its first space prints a banner on
// standard output, which belongs to the program. The first space is made with standard output
// pointed at /dev/null.
cpSpace* newSpace() {
    static bool bannerShown = false;
    if (bannerShown) return cpSpaceNew();
    bannerShown = true;
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    const bool redirected = saved >= 0 && null >= 0 && ::dup2(null, STDOUT_FILENO) >= 0;
    cpSpace* space = cpSpaceNew();
    std::fflush(stdout);
    if (redirected) ::dup2(saved, STDOUT_FILENO);
    if (null >= 0) ::close(null);
    if (saved >= 0) ::close(saved);
    return space;
}

}  // namespace

// Every body is static, so every piece sits in the static index, whose boxes are by default
// the pieces' exact bounds: a body that moves by a few points each frame (an actor scrolling)
// would be taken out of the index tree and put back every frame. The index is told instead
// that each body keeps moving as it last moved; it then keeps a box around each piece grown
// by about kFramesAhead such moves (Chipmunk grows it by a tenth of the velocity given) and
// moves the piece in the tree only once it leaves that box. Queries test the pieces exactly,
// so they answer the same; only fewer boxes are rebuilt.
Point PhysicsSpace::expectedMotion(const PhysicsBody& body) {
    static constexpr double kFramesAhead = 32;
    static constexpr double kMostPoints = 256;  // a jump (a body placed anew) grows no box beyond this
    const auto grow = [](double d) { return std::clamp(d * kFramesAhead, -kMostPoints, kMostPoints) * 10; };
    return {grow(body.lastMove_.x), grow(body.lastMove_.y)};
}

PhysicsSpace::PhysicsSpace() : impl_(std::make_unique<Impl>()) {
    impl_->space = newSpace();
    cpSpaceSetGravity(impl_->space, cpvzero);
    cpBBTreeSetVelocityFunc(impl_->space->staticShapes, [](void* shape) {
        const auto* body =
            static_cast<const PhysicsBody*>(cpBodyGetUserData(cpShapeGetBody(static_cast<cpShape*>(shape))));
        if (!body) return cpvzero;
        const Point v = expectedMotion(*body);
        return cpv(v.x, v.y);
    });
}

PhysicsSpace::~PhysicsSpace() {
    clear();
}

void PhysicsSpace::add(std::shared_ptr<PhysicsBody> body) {
    if (!body) throw std::invalid_argument("PhysicsSpace::add: no body");
    if (body->space_) throw std::logic_error("PhysicsSpace::add: the body is already in a space");
    PhysicsBody::Impl& b = body->impl();
    cpSpaceAddBody(impl_->space, b.body);
    for (cpShape* s : b.shapes)
        cpSpaceAddShape(impl_->space, s);
    body->space_ = this;
    body->order_ = nextOrder_++;
    bodies_.push_back(std::move(body));
}

namespace {

void detach(cpSpace* space, PhysicsBody::Impl& b) {
    for (cpShape* s : b.shapes)
        cpSpaceRemoveShape(space, s);
    cpSpaceRemoveBody(space, b.body);
}

}  // namespace

void PhysicsSpace::remove(PhysicsBody& body) {
    if (body.space_ != this) return;
    forgetMoved(body);
    detach(impl_->space, body.impl());
    body.space_ = nullptr;
    // Keep the shared pointer alive until the body is out of the list.
    auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](const auto& p) { return p.get() == &body; });
    if (it != bodies_.end()) {
        auto keep = std::move(*it);
        bodies_.erase(it);
    }
}

void PhysicsSpace::clear() {
    for (PhysicsBody* b : moved_)
        b->moved_ = false;
    moved_.clear();
    for (auto& body : bodies_) {
        detach(impl_->space, body->impl());
        body->space_ = nullptr;
    }
    bodies_.clear();
}

void PhysicsSpace::step(double seconds) {
    reindexMoved();
    cpSpaceStep(impl_->space, seconds);
}

void PhysicsSpace::reindex(PhysicsBody& body) {
    if (body.moved_) return;
    body.moved_ = true;
    moved_.push_back(&body);
}

void PhysicsSpace::reindexMoved() const {
    for (PhysicsBody* b : moved_) {
        b->moved_ = false;
        cpSpaceReindexShapesForBody(impl_->space, b->impl().body);
    }
    moved_.clear();
}

void PhysicsSpace::forgetMoved(PhysicsBody& body) {
    if (!body.moved_) return;
    body.moved_ = false;
    std::erase(moved_, &body);
}

namespace {

struct QueryContext {
    const PhysicsBody* self;
    std::vector<PhysicsBody*>* out;
};

void collect(cpShape* shape, cpContactPointSet* /*points*/, void* data) {
    auto* ctx = static_cast<QueryContext*>(data);
    auto* owner = static_cast<PhysicsBody*>(cpBodyGetUserData(cpShapeGetBody(shape)));
    if (owner == ctx->self) return;
    if (std::find(ctx->out->begin(), ctx->out->end(), owner) == ctx->out->end()) ctx->out->push_back(owner);
}

}  // namespace

void PhysicsSpace::overlapping(const PhysicsBody& body, std::vector<PhysicsBody*>& out) const {
    reindexMoved();
    out.clear();
    QueryContext ctx{&body, &out};
    // Chipmunk brings a query shape's bounds up to date from its body's placement, so this
    // works as well for a body that is not in the space.
    for (cpShape* s : body.impl().shapes)
        cpSpaceShapeQuery(impl_->space, s, collect, &ctx);
    std::sort(out.begin(), out.end(),
              [](const PhysicsBody* a, const PhysicsBody* b) { return a->order_ < b->order_; });
}

bool PhysicsSpace::overlaps(const PhysicsBody& a, const PhysicsBody& b) const {
    if (&a == &b || b.space_ != this) return false;
    reindexMoved();
    // As the space's query does: each of a's pieces, its bounds brought up to date from a's
    // placement, against each of b's pieces whose bounds meet them, then the exact test (pieces
    // keep the default filter, which rejects no pair).
    for (cpShape* s : a.impl().shapes) {
        const cpBB bounds = cpShapeCacheBB(s);
        for (cpShape* t : b.impl().shapes)
            if (cpBBIntersects(bounds, cpShapeGetBB(t)) && cpShapesCollide(s, t).count > 0) return true;
    }
    return false;
}

std::vector<std::shared_ptr<PhysicsBody>> PhysicsSpace::overlapping(const PhysicsBody& body) const {
    std::vector<PhysicsBody*> raw;
    overlapping(body, raw);
    std::vector<std::shared_ptr<PhysicsBody>> result;
    result.reserve(raw.size());
    for (const auto& p : bodies_) {
        if (std::find(raw.begin(), raw.end(), p.get()) != raw.end()) result.push_back(p);
    }
    return result;
}

}  // namespace engine
