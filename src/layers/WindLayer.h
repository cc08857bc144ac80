#pragma once
// The wind-leaves effect over the gameplay screen. A new one is made for every game. This is
// its frame: the speed it blows at; the scenery work fills in the leaves.

#include "engine/display/DisplayObjectContainer.h"

namespace nimbrel {

class WindLayer final : public engine::DisplayObjectContainer {
  public:
    WindLayer() { setTouchable(false); }
    double speed() const { return speed_; }
    void setSpeed(double v) { speed_ = v; }

  private:
    double speed_ = 0;
};

}  // namespace nimbrel
