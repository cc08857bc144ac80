#pragma once
// The registry of the shipped artwork: the eight texture atlases (each made on first request and
// kept for the run), loose images, the particle descriptions and their texture. Everything is
// read from the asset folder set at start-up (assets/ beside the program).
//
// A missing or broken asset is a packaging fault: the getters throw std::runtime_error naming
// the file.

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureAtlas.h"
#include "engine/particles/ParticleConfig.h"

namespace nimbrel {

class Assets {
  public:
    Assets() = delete;

    static void setDirectory(std::filesystem::path dir);
    static const std::filesystem::path& directory();

    // Sky background, title-screen background, wind leaves.
    static const engine::TextureAtlas& getLayer2Atlas();
    // Scenery sheets 0 (panoramas 0–2), 1 (panoramas 3–4 and patch 0), 2 (patches 1–3). Any
    // other index answers sheet 0 if it exists already, else null. The pages of sheets 0 and 1
    // (one picture each) are read on demand: see readsOnDemand().
    static const engine::TextureAtlas* getLayer3Atlas(int index);
    // Obstacles, food, nest eggs and chicks, the mate.
    static const engine::TextureAtlas& getObstacle();
    // Raven and cat animations, the raven's legs, first-layer ground tiles.
    static const engine::TextureAtlas& getRaven();
    // Menu screens, dialogs, pause and game-over panels, tutorial buttons.
    static const engine::TextureAtlas& getScreenAtlas();
    // Title buttons, score display and gauges, flight controls, wind gauge, clouds, sun,
    // thermals, tutorial marks, second-layer ground tiles.
    static const engine::TextureAtlas& getLayer4Atlas();

    // A loose image below the asset folder, e.g. "particles/ParticleTexture.png"; kept once read.
    static engine::Texture getTexture(std::string_view relativePath);
    // "ParticleXML", "HighScoreParticleXML" or "ExcessParticle".
    static const engine::ParticleConfig& getParticleConfig(std::string_view name);
    static engine::Texture particleTexture() { return getTexture("particles/ParticleTexture.png"); }

    // The descriptor file of the atlas of image asset `imageAsset` ("Layer2Image", ...); for
    // decoding it off the game's thread with engine::TextureAtlas::load.
    static std::filesystem::path atlasDescriptor(std::string_view imageAsset);
    // Takes an atlas decoded elsewhere as the one of `imageAsset`, unless that exists already.
    static void adoptAtlas(std::string_view imageAsset, engine::TextureAtlas atlas);

    // Forgets the loose images below `folder` (e.g. "ui/loading/" once the loading screen is
    // gone); their memory goes with the last display object showing them, and a later request
    // reads them again.
    static void forgetTextures(std::string_view folder);

    // Whether the pages of the atlas of `imageAsset` are read on demand (engine::TextureSource):
    // made, such an atlas holds no pixels; a renderer reads a page when it first draws it, or an
    // engine::PageStreamer reads it ahead and gives it up once nothing shows it.
    static bool readsOnDemand(std::string_view imageAsset);
    // Which atlases exist so far (the loading stages create them in turn).
    static bool isLoaded(std::string_view imageAsset);
    // Forgets everything (tests).
    static void clear();
};

}  // namespace nimbrel
