#pragma once
// The research server inside the game, for a machine where no server is configured: it listens
// on loopback with its database and log in the player's data folder. The browser build has none
// (its page's origin is the server), and start() answers null there.

#include <filesystem>
#include <memory>
#include <string>

#include "src/DeploymentSettings.h"

namespace nimbrel {

class BuiltInServer final {
  public:
    // Throws std::runtime_error when the server cannot start.
    static std::unique_ptr<BuiltInServer> start(const std::filesystem::path& dataDir,
                                                const DeploymentSettings& deployment);
    BuiltInServer(const BuiltInServer&) = delete;
    BuiltInServer& operator=(const BuiltInServer&) = delete;
    // Stops the server: requests under way finish first.
    ~BuiltInServer();

    // "http://127.0.0.1:PORT/lumora/TRUNK/"
    std::string baseUrl() const;

    struct Impl;
    explicit BuiltInServer(std::unique_ptr<Impl> impl);

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace nimbrel
