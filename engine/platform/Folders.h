#pragma once
// Where this platform keeps the program's files: the shipped content (read only), the player's
// data (stores, the built-in server's database, the outbox) and the deployment settings.
//
// Natively the content is assets/ beside the program, the data folder the platform's per-user
// application folder ($XDG_DATA_HOME/nimbrel on Linux) and the settings folder
// $XDG_CONFIG_HOME/nimbrel. In the browser the content is the packed /assets, the data folder
// /data (kept in IndexedDB, see DataPersistence.h) and the settings folder / (a settings.json
// beside the page is copied there before the game starts).

#include <filesystem>

namespace engine {

struct Folders {
    std::filesystem::path content;
    std::filesystem::path data;
    std::filesystem::path settings;
};

// Throws std::runtime_error when the platform names no data folder.
Folders platformFolders();

}  // namespace engine
