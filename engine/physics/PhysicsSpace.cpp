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

PhysicsSpace::PhysicsSpace() : impl_(std::make_unique<Impl>()) {
    impl_->space = newSpace();
    cpSpaceSetGravity(impl_->space, cpvzero);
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
    for (auto& body : bodies_) {
        detach(impl_->space, body->impl());
        body->space_ = nullptr;
    }
    bodies_.clear();
}

void PhysicsSpace::step(double seconds) {
    cpSpaceStep(impl_->space, seconds);
}

void PhysicsSpace::reindex(PhysicsBody& body) {
    cpSpaceReindexShapesForBody(impl_->space, body.impl().body);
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
    out.clear();
    QueryContext ctx{&body, &out};
    // Chipmunk brings a query shape's bounds up to date from its body's placement, so this
    // works as well for a body that is not in the space.
    for (cpShape* s : body.impl().shapes)
        cpSpaceShapeQuery(impl_->space, s, collect, &ctx);
    std::sort(out.begin(), out.end(),
              [](const PhysicsBody* a, const PhysicsBody* b) { return a->order_ < b->order_; });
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
