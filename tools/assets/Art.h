// Builders of every texture atlas and loose picture the game loads.
//
// Each builder draws its pictures with Cairo at the size the game places them at
// (stage points, 1024 x 768 stage) and returns them named exactly as the game
// looks them up. Art that carries a physics outline is sized from the outline
// library so that every outline lies over what is drawn.
#pragma once

#include <cstdint>
#include <filesystem>

#include "Atlas.h"
#include "Bodies.h"

namespace nimbrel::assets {

Atlas buildLayer2Atlas();           // sky, title background, leaves
Atlas buildLayer3Sheet(int sheet);  // 0: panoramas 0-2; 1: panoramas 3-4 + patch "04"
Atlas buildPatchSheet();            // patches "03", "02", "01"
Atlas buildObstacleAtlas(const BodyLibrary& bodies);
Atlas buildRavenAtlas(const BodyLibrary& bodies);
Atlas buildScreenAtlas();
Atlas buildLayer4Atlas(const BodyLibrary& bodies);

// Loose files; each returns the bytes it wrote.
std::uintmax_t writePosters(const std::filesystem::path& billboardDir);  // BillBoards/billboad_posterN.png
std::uintmax_t writeHitPictures(const std::filesystem::path& dir);       // Hit1.png .. Hit3.png
std::uintmax_t writeParticles(const std::filesystem::path& dir);         // texture + three .pex files
std::uintmax_t writeUiExtras(const std::filesystem::path& dir);          // loading, spinner, dialogs

// Size of the billboard posters, shown at (9, 33) over the billboard art.
inline constexpr int kPosterW = 234;
inline constexpr int kPosterH = 168;

}  // namespace nimbrel::assets
