/*
 * Asks SDL for the program and data folders and the environment for the settings folder.
 */
#include "engine/platform/Folders.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

struct SdlFree {
    void operator()(char* p) const { SDL_free(p); }
};

// Takes ownership of SDL's string, so it is released on the throw as well as on return.
std::filesystem::path fromSdl(char* path, const char* what) {
    const std::unique_ptr<char, SdlFree> owned(path);
    if (!owned)
        throw std::runtime_error(std::string("the platform names no ") + what + ": " + SDL_GetError());
    return std::filesystem::path(owned.get());
}

std::filesystem::path configHome() {
    // An empty variable counts as unset: with only HOME=/home/p set, the settings folder becomes
    // /home/p/.config/nimbrel.
    if (const char* v = std::getenv("XDG_CONFIG_HOME"); v && *v) return v;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
    return std::filesystem::temp_directory_path();
}

}  // namespace

Folders platformFolders() {
    Folders f;
    f.content = fromSdl(SDL_GetBasePath(), "program folder") / "assets";
    f.data = fromSdl(SDL_GetPrefPath("", "nimbrel"), "data folder");
    f.settings = configHome() / "nimbrel";
    return f;
}

}  // namespace engine
