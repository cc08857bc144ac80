// Texture-atlas descriptors: any text gives an atlas whose every region lies inside its image and
// whose frames are numbers, or a std::runtime_error with the reason.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/gfx/TextureAtlas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto source = std::make_shared<const engine::TextureSource>(engine::Bitmap(64, 32));
    try {
        const engine::TextureAtlas atlas(source, std::string_view(reinterpret_cast<const char*>(data), size));
        for (const auto& t : atlas.textures()) {
            const engine::Rect& r = t.region();
            FUZZ_CHECK(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
                       std::isfinite(r.height));
            FUZZ_CHECK(r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0);
            FUZZ_CHECK(r.x + r.width <= source->width() && r.y + r.height <= source->height());
            if (const auto& f = t.frame())
                FUZZ_CHECK(std::isfinite(f->x) && std::isfinite(f->y) && std::isfinite(f->width) &&
                           std::isfinite(f->height));
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
