#include "engine/app/TextEntry.h"

#include <SDL.h>
#include <emscripten/emscripten.h>

#include <cstring>
#include <string_view>

namespace engine {

void showTextEntry(bool on) {
    EM_ASM({ Module.nimbrelTextEntry(!!$0); }, on ? 1 : 0);
}

}  // namespace engine

namespace {

// SDL's text events hold at most 31 bytes: longer text goes in pieces cut between characters.
void pushText(std::string_view text) {
    while (!text.empty()) {
        std::size_t n = std::min<std::size_t>(text.size(), SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        SDL_Event ev{};
        ev.type = SDL_TEXTINPUT;
        std::memcpy(ev.text.text, text.data(), n);
        SDL_PushEvent(&ev);
        text.remove_prefix(n);
    }
}

void pushKey(SDL_Keycode key) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.sym = key;
    SDL_PushEvent(&ev);
}

}  // namespace

// Called by the page's hidden text field (page.js): typed text, and keys that touch keyboards
// report only as edits (1: Backspace, 2: Enter).
extern "C" EMSCRIPTEN_KEEPALIVE void nimbrel_text_input(const char* utf8) {
    if (utf8) pushText(utf8);
}

extern "C" EMSCRIPTEN_KEEPALIVE void nimbrel_text_key(int which) {
    if (which == 1) pushKey(SDLK_BACKSPACE);
    if (which == 2) pushKey(SDLK_RETURN);
}
