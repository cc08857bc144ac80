// The game's sounds, synthesised: every catalogue sound is a small program of
// oscillators, noise, filters and envelopes, rendered at 22050 Hz mono and
// written as 16-bit PCM WAV (which SDL2_mixer plays).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nimbrel::assets {

inline constexpr int kSampleRate = 22050;

using Samples = std::vector<float>;

// The catalogue names of content/sounds.json, in registration order.
const std::vector<std::string>& soundNames();

// Renders one catalogue sound; throws std::invalid_argument for an unknown name.
Samples renderSound(const std::string& name);

// The loading animation's own sound: a short rising chime.
Samples renderLoadingJingle();

// Writes samples (clipped to [-1, 1]) as a mono 16-bit WAV file; returns its size.
std::uintmax_t writeWav(const Samples& s, const std::filesystem::path& path);

}  // namespace nimbrel::assets
