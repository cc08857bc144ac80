#pragma once
// A small animated scene that shows the engine at work until the game's own screens exist:
// a sky, rolling hills, a bird that flaps across, drifting clouds, sparkles and a title.

#include <memory>

#include "engine/app/Application.h"

namespace nimbrel {

class PlaceholderScene {
  public:
    explicit PlaceholderScene(engine::Application& app);

  private:
    engine::Application& app_;
};

}  // namespace nimbrel
