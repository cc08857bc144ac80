#pragma once
// The impact effect shown over the raven when it crashes: three impact images scattered around
// its origin. The gameplay screen makes a new one at every game start.

#include "engine/display/DisplayObjectContainer.h"

namespace nimbrel {

class Hit final : public engine::DisplayObjectContainer {
  public:
    Hit();
    ~Hit() override;
    // New images, each of a picture chosen at random.
    void reset();
};

}  // namespace nimbrel
