#include "src/Sounds.h"

#include <algorithm>
#include <iostream>

#include "src/sounds/SoundManager.h"

namespace nimbrel {

const std::array<Sounds::Entry, Sounds::COUNT>& Sounds::catalogue() {
    return content::kSoundCatalogue;
}

Sounds::Sounds(engine::AudioBackend& backend, std::filesystem::path folder)
    : backend_(backend), folder_(std::move(folder)) {}

std::shared_ptr<const engine::AudioClip> Sounds::getSound(std::string_view catalogueName) {
    if (auto it = cache_.find(catalogueName); it != cache_.end()) return it->second;
    const auto& table = catalogue();
    if (std::none_of(table.begin(), table.end(),
                     [&](const Entry& e) { return e.catalogueName == catalogueName; })) {
        std::cerr << "sound: \"" << catalogueName << "\" is not in the catalogue\n";
        return nullptr;
    }
    const std::string name(catalogueName);
    std::shared_ptr<const engine::AudioClip> sound;
    for (const char* extension : {".ogg", ".wav"}) {
        const auto file = folder_ / (name + extension);
        if (!std::filesystem::exists(file)) continue;
        try {
            sound = backend_.load(file);
        } catch (const engine::AudioError& e) {
            std::cerr << "sound: " << e.what() << '\n';
        }
        break;
    }
    if (!sound) {
        if (!std::filesystem::exists(folder_ / (name + ".ogg")) &&
            !std::filesystem::exists(folder_ / (name + ".wav")))
            std::cerr << "sound: no file for \"" << name << "\" in " << folder_.string() << '\n';
        return nullptr;  // not cached: a later request looks again
    }
    cache_.emplace(name, sound);
    return sound;
}

int Sounds::registerWith(SoundManager& manager) {
    int registered = 0;
    for (const Entry& e : catalogue())
        if (manager.addPreloadedSound(getSound(e.catalogueName), std::string(e.playName))) ++registered;
    return registered;
}

}  // namespace nimbrel
