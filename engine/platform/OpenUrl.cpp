/*
 * Turns away anything but a lower-case http or https prefix before SDL sees it.
 */
#include "engine/platform/OpenUrl.h"

#include <SDL.h>

#include <iostream>

namespace engine {

bool openUrl(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        std::cerr << "nimbrel: not opening " << url << ": not a web address\n";
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        std::cerr << "nimbrel: could not open " << url << ": " << SDL_GetError() << '\n';
        return false;
    }
    return true;
}

}  // namespace engine
