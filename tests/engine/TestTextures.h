#pragma once
// Small textures made in memory for tests.

#include <memory>

#include "engine/gfx/Bitmap.h"
#include "engine/gfx/Texture.h"

namespace engine::testing {

inline std::shared_ptr<TextureSource> solidSource(int w, int h, Rgba8 c) {
    return std::make_shared<TextureSource>(Bitmap(w, h, c), "solid");
}

inline Texture solidTexture(int w, int h, Rgba8 c = {255, 255, 255, 255}) {
    return Texture::whole(solidSource(w, h, c));
}

}  // namespace engine::testing
