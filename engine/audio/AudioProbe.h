#pragma once
// Reads what the audio backends need to know of a sound file without playing it: its
// duration, and how much sound the first bytes of a file still being transferred hold.
// Formats: RIFF WAV (any encoding with a byte rate) and Ogg Vorbis.

#include <cstdint>
#include <span>

namespace engine {

struct AudioInfo {
    double durationMs = 0;
    int sampleRate = 0;
    int channels = 0;
};

// A complete WAV or Ogg Vorbis file. A WAV whose data chunk is cut short counts what it holds.
// Throws AudioError for anything else.
AudioInfo probeAudio(std::span<const std::uint8_t> bytes);

// Milliseconds of sound held in `prefix`, the first bytes of a WAV or Ogg Vorbis file: for WAV
// the data bytes present, for Ogg the last complete page's sample position. 0 while the headers
// are incomplete or the format is not recognised.
double audioLengthSoFarMs(std::span<const std::uint8_t> prefix);

}  // namespace engine
