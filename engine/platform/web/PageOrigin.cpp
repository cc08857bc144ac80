#include "engine/platform/PageOrigin.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>

// The page's origin as text on the heap (freed by the caller).
EM_JS(char*, nimbrel_page_origin, (), { return Module.nimbrelHeapString(location.origin); });

namespace engine {

std::optional<std::string> pageOrigin() {
    const std::unique_ptr<char, decltype(&std::free)> text(nimbrel_page_origin(), &std::free);
    if (!text) return std::nullopt;
    std::string origin(text.get());
    // A page opened from a file has the origin "null": there is no server behind it.
    if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) return std::nullopt;
    return origin;
}

}  // namespace engine
