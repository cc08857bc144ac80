/*
 * Looks up one transition picture by type, shows it and keeps its width, which the background uses
 * to tell when the patch has left the stage.
 */
#include "src/objects/Patch.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/display/Image.h"
#include "src/Assets.h"
#include "src/GameConstants.h"

namespace nimbrel {

using GC = GameConstants;

Patch::Patch(int type) : type_(type) {
    // The range is checked first because the type indexes the name table below.
    if (type < 0 || type >= int(GC::layer3Patch.size()))
        throw std::invalid_argument("patch: no patch of type " + std::to_string(type));
    // Patch 0 shares the second scenery sheet; the others have a sheet of their own.
    const auto* sheet = Assets::getLayer3Atlas(type == 0 ? 1 : 2);
    const std::string_view name = GC::layer3Patch[static_cast<std::size_t>(type)];
    // A missing sheet is treated like a missing picture, so both end in the same error.
    const auto texture = sheet ? sheet->texture(name) : std::nullopt;
    if (!texture) throw std::runtime_error("patch: no texture " + std::string(name));
    width_ = texture->width();
    addChild(std::make_shared<engine::Image>(*texture));
}

Patch::~Patch() = default;

}  // namespace nimbrel
