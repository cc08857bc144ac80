/*
 * Hands out request bodies by record index from three sources: the prebuilt list, a single slot
 * filled ahead of time, or a build on the spot. Taking a body empties its place, so memory shrinks
 * as records go out.
 */
#include "RecordBodies.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace ingest {

RecordBodies::RecordBodies(std::shared_ptr<const GameProtocol> protocol, std::string apiKey,
                           std::int64_t firstId, std::size_t count)
    : protocol_(std::move(protocol)), apiKey_(std::move(apiKey)), firstId_(firstId), count_(count) {}

RecordBodies::Body RecordBodies::build(std::size_t k) const {
    return std::make_shared<const std::string>(protocol_->gameLogBody(apiKey_, id(k)));
}

void RecordBodies::prebuild(std::size_t n) {
    n = std::min(n, count_);
    built_.reserve(n);
    for (std::size_t k = built_.size(); k < n; ++k)
        built_.push_back(build(k));
}

void RecordBodies::buildAhead(std::size_t k) {
    // The one slot is overwritten by a different k, even if its body was never taken.
    if (k >= count_ || k < built_.size() || (ahead_ && aheadK_ == k)) return;
    ahead_ = build(k);
    aheadK_ = k;
}

RecordBodies::Body RecordBodies::take(std::size_t k) {
    // A prebuilt body already taken leaves null here, so asking again builds it anew.
    if (k < built_.size() && built_[k]) return std::exchange(built_[k], nullptr);
    if (ahead_ && aheadK_ == k) return std::exchange(ahead_, nullptr);
    return build(k);
}

void prebuildAll(std::vector<RecordBodies*> bodies, std::size_t n, unsigned threads) {
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> workers;
    // The jthreads join when workers is destroyed, before next and bodies go. Each pointer must be
    // distinct, as prebuild takes no lock.
    for (unsigned t = 0; t < std::max(1u, threads); ++t)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < bodies.size(); i = next++)
                bodies[i]->prebuild(n);
        });
}

}  // namespace ingest
