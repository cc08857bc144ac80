#pragma once
// The catalogue of the sounds shipped with the game (content/sounds.json): 39 sounds, each read
// from the sounds folder beside the program (<catalogue name>.ogg, or .wav) on its first request
// and kept. The table gives, in registration order, each sound's catalogue name and the play name
// under which the game registers it with the sound manager.

#include <array>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioBackend.h"
#include "sounds/SoundCatalogue.h"

namespace nimbrel {

class SoundManager;

class Sounds {
  public:
    using Entry = content::SoundEntry;
    static constexpr std::size_t COUNT = content::kSoundCatalogue.size();
    static const std::array<Entry, COUNT>& catalogue();

    // Sounds are decoded by `backend` from files in `folder`.
    Sounds(engine::AudioBackend& backend, std::filesystem::path folder);

    // The sound of a catalogue name, made once. Null, with one line on stderr, for a name that
    // is not in the catalogue or a file that is missing or unreadable.
    std::shared_ptr<const engine::AudioClip> getSound(std::string_view catalogueName);

    // Starts decoding every catalogue sound not made yet off the game's thread; getSound() and
    // registerWith() take the results (waiting for the rest, if need be). A file that cannot be
    // decoded there is left to getSound(), which says so as it would without this.
    void decodeAhead();

    // Registers every catalogue sound with `manager` under its play name, in catalogue order.
    // Returns how many were registered.
    int registerWith(SoundManager& manager);

    const std::filesystem::path& folder() const { return folder_; }

  private:
    using Clips = std::map<std::string, std::shared_ptr<const engine::AudioClip>, std::less<>>;
    // The file of a catalogue sound: its .ogg, else its .wav; empty when there is neither.
    std::filesystem::path fileOf(std::string_view catalogueName) const;
    void takeDecodedAhead();

    engine::AudioBackend& backend_;
    std::filesystem::path folder_;
    Clips cache_;
    std::future<Clips> ahead_;  // last member: its destructor waits for the worker
};

}  // namespace nimbrel
