#pragma once
// The request bodies of one player's records: ids firstId, firstId + 1, ... Bodies can be built
// (encrypted) before the timing starts; the others are built when first asked for, or ahead of
// time while an earlier request waits for its answer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameProtocol.h"

namespace ingest {

class RecordBodies final {
  public:
    using Body = std::shared_ptr<const std::string>;

    RecordBodies(std::shared_ptr<const GameProtocol> protocol, std::string apiKey, std::int64_t firstId,
                 std::size_t count);

    std::size_t count() const { return count_; }
    std::int64_t firstId() const { return firstId_; }
    std::int64_t id(std::size_t k) const { return firstId_ + static_cast<std::int64_t>(k); }

    // Builds the bodies of the first n records now.
    void prebuild(std::size_t n);
    // Builds record k's body now unless it is built already.
    void buildAhead(std::size_t k);
    // Record k's body, built now if it is not yet; hands it over (it is not kept here).
    Body take(std::size_t k);

  private:
    Body build(std::size_t k) const;

    std::shared_ptr<const GameProtocol> protocol_;
    std::string apiKey_;
    std::int64_t firstId_;
    std::size_t count_;
    std::vector<Body> built_;  // the prebuilt ones, by k
    std::size_t aheadK_ = 0;
    Body ahead_;
};

// Prebuilds the first n bodies of every player's records on several threads.
void prebuildAll(std::vector<RecordBodies*> bodies, std::size_t n, unsigned threads);

}  // namespace ingest
