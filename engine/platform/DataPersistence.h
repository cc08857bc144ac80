#pragma once
// Keeping the data folder once files in it were written. Natively a flushed file is on disk
// and this does nothing. In the browser the folder lives in memory and is copied to the page's
// IndexedDB: the copy starts at once and runs in the background; writes while one runs are
// taken by one more copy after it. A copy that fails is said on the console, and
// dataPersistenceError() tells it until a later copy succeeds.

#include <optional>
#include <string>

namespace engine {

void persistDataFolder();
std::optional<std::string> dataPersistenceError();

}  // namespace engine
