#include "engine/platform/DataPersistence.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>

EM_JS(void, nimbrel_persist, (), { Module.nimbrelPersist(); });

// The last copy's failure as text on the heap (freed by the caller), or null.
EM_JS(char*, nimbrel_persist_error, (), {
    const e = Module.nimbrelPersistError;
    return e ? Module.nimbrelHeapString(e) : 0;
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
