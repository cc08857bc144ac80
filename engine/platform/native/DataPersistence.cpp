/*
 * Natively there is no separate copy to make, so persisting does nothing and reports no error.
 */
#include "engine/platform/DataPersistence.h"

namespace engine {

void persistDataFolder() {}

std::optional<std::string> dataPersistenceError() {
    return std::nullopt;
}

}  // namespace engine
