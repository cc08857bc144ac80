#pragma once
// Laying out and compositing rasterised text, shared by the text controls.

#include <string>
#include <vector>

#include "engine/gfx/Bitmap.h"
#include "engine/gfx/FontRegistry.h"

namespace engine {

// Splits at line breaks, then (with wrapping) at spaces so that each line fits `maxWidth`
// pixels. A single word wider than the box stays on its own line.
std::vector<std::string> layoutLines(Font* font, const std::string& text, bool wrap, int maxWidth);

// Draws `src` over `dst` at (x, y), straight alpha.
void blendOver(Bitmap& dst, const Bitmap& src, int x, int y);

}  // namespace engine
