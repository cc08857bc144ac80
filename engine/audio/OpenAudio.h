#pragma once
// Chooses the audio backend for a run: real output through SDL2_mixer for real-time runs, the
// null backend for stepped (test and headless) runs and wherever no audio device opens. Sound
// never stops the game: a device that fails to open costs one line on stderr.

#include <memory>

#include "engine/audio/AudioBackend.h"

namespace engine {

class Application;

std::unique_ptr<AudioBackend> openAudioBackend(Application& app);

}  // namespace engine
