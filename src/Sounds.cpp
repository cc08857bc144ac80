/*
 * Finds, decodes and caches the catalogue's sounds. A worker may decode them early into a map of
 * its own, which takeDecodedAhead later merges into the cache on the calling thread, so the worker
 * never touches the cache and no lock is needed. Registration runs every catalogue entry through
 * getSound, which decodes whatever is still lacking.
 */
#include "src/Sounds.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

#include "engine/app/BackgroundWork.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

const std::array<Sounds::Entry, Sounds::COUNT>& Sounds::catalogue() {
    return content::kSoundCatalogue;
}

Sounds::Sounds(engine::AudioBackend& backend, std::filesystem::path folder)
    : backend_(backend), folder_(std::move(folder)) {}

std::filesystem::path Sounds::fileOf(std::string_view catalogueName) const {
    for (const char* extension : {".ogg", ".wav"})
        if (auto file = folder_ / (std::string(catalogueName) + extension); std::filesystem::exists(file))
            return file;
    return {};
}

void Sounds::decodeAhead() {
    // A valid future is a batch not yet collected, so a second call does nothing until
    // takeDecodedAhead has emptied it.
    if (ahead_.valid()) return;
    std::vector<std::pair<std::string, std::filesystem::path>> files;
    for (const Entry& e : catalogue())
        if (!cache_.count(e.catalogueName))
            if (auto file = fileOf(e.catalogueName); !file.empty()) files.emplace_back(e.catalogueName, file);
    // Captures the backend and a finished file list rather than this; the backend must outlive the
    // worker.
    ahead_ = std::async(engine::backgroundLaunch(), [&backend = backend_, files = std::move(files)] {
        Clips clips;
        for (const auto& [name, file] : files) {
            // Caught per file, so one bad sound does not cost the rest of the batch.
            try {
                clips.emplace(name, backend.load(file));
            } catch (const engine::AudioError&) {
                // getSound() tries it again on the game's thread and reports it there.
            }
        }
        return clips;
    });
}

void Sounds::takeDecodedAhead() {
    if (!ahead_.valid()) return;
    // get() blocks until the worker ends and leaves the future invalid, so the merge happens once
    // per batch.
    for (auto& [name, clip] : ahead_.get())
        cache_.try_emplace(name, std::move(clip));
}

std::shared_ptr<const engine::AudioClip> Sounds::getSound(std::string_view catalogueName) {
    // Must come before the cache lookup, or a sound already decoded ahead would be decoded again.
    takeDecodedAhead();
    if (auto it = cache_.find(catalogueName); it != cache_.end()) return it->second;
    const auto& table = catalogue();
    if (std::none_of(table.begin(), table.end(),
                     [&](const Entry& e) { return e.catalogueName == catalogueName; })) {
        std::cerr << "sound: \"" << catalogueName << "\" is not in the catalogue\n";
        return nullptr;
    }
    const auto file = fileOf(catalogueName);
    if (file.empty()) {
        std::cerr << "sound: no file for \"" << catalogueName << "\" in " << folder_.string() << '\n';
        return nullptr;  // not cached: a later request looks again
    }
    std::shared_ptr<const engine::AudioClip> sound;
    try {
        sound = backend_.load(file);
    } catch (const engine::AudioError& e) {
        std::cerr << "sound: " << e.what() << '\n';
        return nullptr;
    }
    // A failed load has returned above, so the next request tries that file again.
    cache_.emplace(std::string(catalogueName), sound);
    return sound;
}

int Sounds::registerWith(SoundManager& manager) {
    int registered = 0;
    for (const Entry& e : catalogue())
        if (manager.addPreloadedSound(getSound(e.catalogueName), std::string(e.playName))) ++registered;
    return registered;
}

}  // namespace nimbrel
