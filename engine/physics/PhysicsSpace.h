#pragma once
// A physics space without gravity holding code-placed bodies, in the order they were added,
// and answering which of them overlap a given body.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/PhysicsBody.h"

namespace engine {

class PhysicsSpace final {
  public:
    PhysicsSpace();
    ~PhysicsSpace();
    PhysicsSpace(const PhysicsSpace&) = delete;
    PhysicsSpace& operator=(const PhysicsSpace&) = delete;

    // Adds a body at the end of the body list. Throws std::logic_error for a body that is
    // already in a space.
    void add(std::shared_ptr<PhysicsBody> body);
    // Takes a body out (nothing happens for a body not in this space).
    void remove(PhysicsBody& body);
    // Every body leaves.
    void clear();
    bool contains(const PhysicsBody& body) const { return body.space() == this; }
    // In the order they were added.
    const std::vector<std::shared_ptr<PhysicsBody>>& bodies() const { return bodies_; }

    // Advances the space by `seconds`. Bodies do not move; this refreshes the overlap data.
    void step(double seconds);

    // Every body of this space, other than `body` itself, with a piece that overlaps one of
    // `body`'s pieces; each once, in body-list order. `body` need not be in the space.
    std::vector<std::shared_ptr<PhysicsBody>> overlapping(const PhysicsBody& body) const;
    // The same into `out` (cleared first), for callers that reuse one list every frame.
    void overlapping(const PhysicsBody& body, std::vector<PhysicsBody*>& out) const;
    // Whether a piece of `a` overlaps a piece of `b`, exactly as `overlapping(a)` would list
    // `b` (which must be in this space), without searching the rest of the space.
    bool overlaps(const PhysicsBody& a, const PhysicsBody& b) const;

    struct Impl;

  private:
    friend class PhysicsBody;
    // A body moved: its pieces are reindexed before the next query or step, once however often
    // it moved (every actor moves every frame; most frames ask few queries).
    void reindex(PhysicsBody& body);
    void reindexMoved() const;
    // How far the index should expect `body` to go before it is placed anew (see the .cpp).
    static Point expectedMotion(const PhysicsBody& body);
    void forgetMoved(PhysicsBody& body);

    std::unique_ptr<Impl> impl_;
    std::vector<std::shared_ptr<PhysicsBody>> bodies_;
    mutable std::vector<PhysicsBody*> moved_;
    std::uint64_t nextOrder_ = 0;
};

}  // namespace engine
