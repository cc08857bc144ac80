#pragma once
// A plain display container for the gameplay controls: the flight container and the ground
// container are UILayers. It has no behaviour of its own.

#include "engine/display/DisplayObjectContainer.h"

namespace nimbrel {

class UILayer final : public engine::DisplayObjectContainer {};

}  // namespace nimbrel
