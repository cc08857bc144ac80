#include "engine/platform/PageProbe.h"

#include <emscripten/emscripten.h>

namespace engine {

namespace {

// The probe the page reads: the page calls in through a C function and has no object to name,
// so the live probe is kept here (set and cleared by its own lifetime only).
PageProbe* live = nullptr;
std::string answer;

}  // namespace

PageProbe::PageProbe(std::function<std::string()> read) : read_(std::move(read)), previous_(live) {
    live = this;
}

PageProbe::~PageProbe() {
    if (live == this) live = previous_;
}

}  // namespace engine

// Called by the page (Module.nimbrelProbe in page.js); the text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nimbrel_probe() {
    engine::answer = engine::live ? engine::live->read() : std::string("null");
    return engine::answer.c_str();
}
