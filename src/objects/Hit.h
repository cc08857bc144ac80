#pragma once
// The impact effect shown over the raven when it crashes: three impact images scattered around
// its origin. The gameplay screen makes a new one at every game start.
//
// Where the images go and which pictures they show is drawn from the effect's own seeded
// source, so effects never disturb the game's random sequence.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/app/Random.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"

namespace nimbrel {

class Hit final : public engine::DisplayObjectContainer {
  public:
    static constexpr int IMAGES = 3;
    explicit Hit(std::uint64_t seed = 1);
    ~Hit() override;
    // New images, each of a picture chosen at random.
    void reset();
    // The picture (1 to 3) each current image shows.
    const std::vector<int>& pictures() const { return pictures_; }

  private:
    void addImage(int picture);

    engine::SeededRandom random_;
    std::vector<int> pictures_;
    engine::ListenerId firstFrame_ = 0;
};

}  // namespace nimbrel
