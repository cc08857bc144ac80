/*
 * Loads a sound file whole into memory and passes the bytes to the backend's own decode, so a
 * backend needs no file handling.
 */
#include "engine/audio/AudioBackend.h"

#include <fstream>
#include <iterator>

namespace engine {

std::vector<std::uint8_t> readAudioFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AudioError("cannot open sound file " + file.string());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AudioError("cannot read sound file " + file.string());
    return bytes;
}

std::shared_ptr<const AudioClip> AudioBackend::load(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = readAudioFile(file);
    // decode sees bytes alone, so the path is added to its message here; readAudioFile's errors
    // already carry it.
    try {
        return decode(bytes);
    } catch (const AudioError& e) {
        throw AudioError(file.string() + ": " + e.what());
    }
}

}  // namespace engine
