/*
 * Loads atlases, textures and particle settings from the asset folder the first time they are
 * asked for and keeps them in one registry shared by the whole process. A lookup tries the
 * registry's map first and reads from disk only on a miss, so a failed load stores nothing and the
 * next call tries again. Atlases go by image asset names, which a fixed table turns into
 * descriptor files. Atlases and particle settings are handed out by reference into the registry,
 * so clear must wait until nobody uses them.
 */
#include "src/Assets.h"

#include <map>
#include <stdexcept>
#include <string>

namespace nimbrel {

namespace {

// Map entries stay where they are when others are added, which keeps references handed out earlier
// valid. std::less<> lets find take a string_view without building a string.
struct Registry {
    std::filesystem::path dir = "assets";
    std::map<std::string, engine::TextureAtlas, std::less<>> atlases;  // by image asset name
    std::map<std::string, engine::Texture, std::less<>> images;
    std::map<std::string, engine::ParticleConfig, std::less<>> particles;
};

// Built on first use, so it is ready even when called while other static objects are being
// initialised.
Registry& registry() {
    static Registry r;
    return r;
}

// Atlas image asset names and their descriptors, as the build writes them under atlases/.
// The sceneries come and go during a game, a page (one picture) at a time: their pages are
// read on demand, only while something shows them.
struct AtlasName {
    std::string_view imageAsset, descriptor;
    bool onDemand = false;
};
constexpr AtlasName kAtlases[] = {
    {"Layer2Image", "Layer2XML"},         {"Layer3Image1", "Layer3XML1", true},
    {"Layer3Image2", "Layer3XML2", true}, {"PatchSheetImage", "PatchSheetXML", true},
    {"ObstacleImage", "ObstacleXML"},     {"RavenImage", "RavenXML"},
    {"ScreenImage", "ScreenXML"},         {"Layer4Image", "Layer4XML"},
};

// A name outside the table throws instead of giving an empty result, so a misspelt asset name
// shows at once.
const AtlasName& atlasName(std::string_view imageAsset) {
    for (const AtlasName& a : kAtlases)
        if (a.imageAsset == imageAsset) return a;
    throw std::invalid_argument("no atlas is called " + std::string(imageAsset));
}

std::filesystem::path descriptorFile(std::string_view imageAsset) {
    return registry().dir / "atlases" / (std::string(atlasName(imageAsset).descriptor) + ".xml");
}

// An entry already in the map wins, including one put there by adoptAtlas; only a miss consults
// the table and reads the descriptor, at once or page by page as its onDemand says.
const engine::TextureAtlas& atlas(std::string_view imageAsset) {
    Registry& r = registry();
    if (const auto it = r.atlases.find(imageAsset); it != r.atlases.end()) return it->second;
    const auto file = descriptorFile(imageAsset);
    return r.atlases
        .emplace(std::string(imageAsset), atlasName(imageAsset).onDemand
                                              ? engine::TextureAtlas::loadOnDemand(file)
                                              : engine::TextureAtlas::load(file))
        .first->second;
}

}  // namespace

// Affects later loads only. What is already cached stays, so set the folder before the first
// lookup or call clear after it.
void Assets::setDirectory(std::filesystem::path dir) {
    registry().dir = std::move(dir);
}
const std::filesystem::path& Assets::directory() {
    return registry().dir;
}

const engine::TextureAtlas& Assets::getLayer2Atlas() {
    return atlas("Layer2Image");
}

// Indexes 0 to 2 load their atlas if needed and never give null. Any other index gives the first
// sheet, but only if it is already loaded, and null otherwise; it never starts a load.
const engine::TextureAtlas* Assets::getLayer3Atlas(int index) {
    switch (index) {
        case 0:
            return &atlas("Layer3Image1");
        case 1:
            return &atlas("Layer3Image2");
        case 2:
            return &atlas("PatchSheetImage");
        default: {
            const auto& all = registry().atlases;
            const auto it = all.find("Layer3Image1");
            return it == all.end() ? nullptr : &it->second;
        }
    }
}

const engine::TextureAtlas& Assets::getObstacle() {
    return atlas("ObstacleImage");
}
const engine::TextureAtlas& Assets::getRaven() {
    return atlas("RavenImage");
}
const engine::TextureAtlas& Assets::getScreenAtlas() {
    return atlas("ScreenImage");
}
const engine::TextureAtlas& Assets::getLayer4Atlas() {
    return atlas("Layer4Image");
}

// The path as written is the key, so two spellings of one file are loaded twice. The texture is
// returned by value, so a caller's object outlives its entry when forgetTextures removes it.
engine::Texture Assets::getTexture(std::string_view relativePath) {
    Registry& r = registry();
    if (const auto it = r.images.find(relativePath); it != r.images.end()) return it->second;
    auto source = std::make_shared<engine::TextureSource>(engine::Bitmap::load(r.dir / relativePath),
                                                          std::string(relativePath));
    return r.images.emplace(std::string(relativePath), engine::Texture::whole(std::move(source)))
        .first->second;
}

const engine::ParticleConfig& Assets::getParticleConfig(std::string_view name) {
    Registry& r = registry();
    if (const auto it = r.particles.find(name); it != r.particles.end()) return it->second;
    const auto file = r.dir / "particles" / (std::string(name) + ".pex");
    return r.particles.emplace(std::string(name), engine::ParticleConfig::load(file)).first->second;
}

std::filesystem::path Assets::atlasDescriptor(std::string_view imageAsset) {
    return descriptorFile(imageAsset);
}

// Keeps an atlas loaded elsewhere. If the name is already there, the newcomer is dropped and the
// old one stays, so references to it remain valid. The name is not checked against the table.
void Assets::adoptAtlas(std::string_view imageAsset, engine::TextureAtlas atlas) {
    registry().atlases.try_emplace(std::string(imageAsset), std::move(atlas));
}

void Assets::forgetTextures(std::string_view folder) {
    auto& images = registry().images;
    // The map is sorted, so all keys with the prefix stand in one run from lower_bound on. With
    // a.png, bg/1.png, bg/2.png and c.png, the folder bg/ removes the middle two and stops at
    // c.png. The match is on plain text: bg without the slash would also take bgm.png, and an
    // empty folder takes everything.
    for (auto it = images.lower_bound(folder); it != images.end() && it->first.starts_with(folder);)
        it = images.erase(it);
}

bool Assets::readsOnDemand(std::string_view imageAsset) {
    return atlasName(imageAsset).onDemand;
}

// Tells whether the registry holds the atlas, without loading it. For an atlas read on demand this
// says nothing about its pages.
bool Assets::isLoaded(std::string_view imageAsset) {
    return registry().atlases.count(imageAsset) > 0;
}

// Ends the life of every atlas and particle setting handed out by reference. The folder is kept,
// so later lookups load again from the same place.
void Assets::clear() {
    Registry& r = registry();
    r.atlases.clear();
    r.images.clear();
    r.particles.clear();
}

}  // namespace nimbrel
