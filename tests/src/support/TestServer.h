#pragma once
// A research server in the test's own process, on loopback, for the game's default id and key,
// with its database in `dir` and its log discarded.

#include <filesystem>
#include <memory>

#include "server/EmbeddedServer.h"
#include "src/DeploymentSettings.h"

namespace nimbrel::testing {

inline server::Result<std::unique_ptr<server::EmbeddedServer>> startTestServer(
    const std::filesystem::path& dir) {
    server::EmbeddedServer::Options so;
    so.dbPath = (dir / "research.sqlite").string();
    so.gameId = DeploymentSettings::DEFAULT_GAME_ID;
    so.gameKey = DeploymentSettings::DEFAULT_GAME_KEY;
    so.settings.log = [](std::string_view) {};
    return server::EmbeddedServer::start(so);
}

}  // namespace nimbrel::testing
