// A review picture: one gameplay frame composed from the generated atlases with the
// game's own placements (centroid positions, layer offsets), so that art that must
// line up (tree and house parts, billboard and poster, ground bands) can be judged
// as a player sees it. Written to atlases/contact/Scene.png.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "Atlas.h"
#include "Bodies.h"

namespace nimbrel::assets {

std::uintmax_t writeScenePreview(const std::map<std::string, const Atlas*>& atlases,
                                 const BodyLibrary& bodies, const std::filesystem::path& billboardDir,
                                 const std::filesystem::path& file);

}  // namespace nimbrel::assets
