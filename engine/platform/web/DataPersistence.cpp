#include "engine/platform/DataPersistence.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>

EM_JS(void, nimbrel_persist, (), { Module.nimbrelPersist(); });

// The last copy's failure as text on the heap (freed by the caller), or null.
EM_JS(char*, nimbrel_persist_error, (), {
    const e = Module.nimbrelPersistError;
    if (!e) return 0;
    const s = String(e);
    const n = lengthBytesUTF8(s) + 1;
    const p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});

namespace engine {

void persistDataFolder() {
    nimbrel_persist();
}

std::optional<std::string> dataPersistenceError() {
    const std::unique_ptr<char, decltype(&std::free)> text(nimbrel_persist_error(), &std::free);
    if (!text) return std::nullopt;
    return std::string(text.get());
}

}  // namespace engine
