/*
 * Reads the overlay's current size whenever its bounds are asked for, so it stores no size of its
 * own.
 */
#include "engine/overlay/DimRect.h"

#include "engine/overlay/NativeOverlay.h"

namespace engine {

DimRect::DimRect(const NativeOverlay& overlay, double alpha, std::uint32_t rgb)
    : Quad(0, 0, rgb), overlay_(overlay) {
    setAlpha(alpha);
}

Rect DimRect::localRect() const {
    const PixelSize s = overlay_.size();
    return {0, 0, double(s.width), double(s.height)};
}

}  // namespace engine
