/*
 * Picks the backend by whether the run is stepped, then by whether the SDL backend's constructor
 * succeeds. Only AudioError leads to the silent fallback; other exceptions reach the caller.
 */
#include "engine/audio/OpenAudio.h"

#include <iostream>

#include "engine/app/Application.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/SdlAudioBackend.h"

namespace engine {

std::unique_ptr<AudioBackend> openAudioBackend(Application& app) {
    if (app.stepped()) return std::make_unique<NullAudioBackend>(app);
    try {
        return std::make_unique<SdlAudioBackend>(app);
    } catch (const AudioError& e) {
        std::cerr << "audio: " << e.what() << "; sounds play silently\n";
        return std::make_unique<NullAudioBackend>(app);
    }
}

}  // namespace engine
