#pragma once
// The drawn looks of the overlay's small controls, made in memory: a radio button's ring and
// dot and a check box's box and tick, anti-aliased, `size` pixels square.

#include <cstdint>

#include "engine/gfx/Texture.h"

namespace engine::controlArt {

// The ring of a radio button, with the dot in it when `on`.
Texture radio(int size, bool on, std::uint32_t rgb);
// A check box, with the tick in it when `on`.
Texture checkBox(int size, bool on, std::uint32_t rgb);

}  // namespace engine::controlArt
