#include "src/app/BuiltInServer.h"

#include <fstream>
#include <mutex>
#include <stdexcept>

#include "server/EmbeddedServer.h"

namespace nimbrel {

namespace {

// Argon2id at 12 MiB and three passes, one hash at a time: one player logs in on this server,
// and the server's 64 MiB default would stay resident beside the game's textures for the whole
// run. The pair is one of the commonly recommended argon2id settings for passwords (less memory
// traded for more passes). Hashes keep their own cost: accounts made before still verify.
constexpr std::size_t kHashMemoryBytes = 12u << 20;
constexpr unsigned long long kHashPasses = 3;

// The server's log goes to a file beside its database, not into the game's output.
server::LogSink fileLog(const std::filesystem::path& file) {
    auto out = std::make_shared<std::ofstream>(file, std::ios::app);
    auto mutex = std::make_shared<std::mutex>();
    return [out, mutex](std::string_view line) {
        std::lock_guard lock(*mutex);
        *out << line << '\n';
        out->flush();
    };
}

}  // namespace

struct BuiltInServer::Impl {
    std::unique_ptr<server::EmbeddedServer> server;
};

BuiltInServer::BuiltInServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BuiltInServer::~BuiltInServer() = default;

std::unique_ptr<BuiltInServer> BuiltInServer::start(const std::filesystem::path& dataDir,
                                                    const DeploymentSettings& deployment) {
    server::EmbeddedServer::Options so;
    so.dbPath = (dataDir / "research.sqlite").string();
    so.gameId = deployment.gameId;
    so.gameKey = deployment.gameKey;
    so.settings.log = fileLog(dataDir / "research.log");
    so.settings.hashMemory = kHashMemoryBytes;
    so.settings.hashOps = kHashPasses;
    so.settings.hashConcurrency = 1;
    auto started = server::EmbeddedServer::start(so);
    if (!started) throw std::runtime_error("cannot start the research server: " + started.error());
    return std::make_unique<BuiltInServer>(std::make_unique<Impl>(Impl{std::move(started.value())}));
}

std::string BuiltInServer::baseUrl() const {
    return impl_->server->baseUrl();
}

}  // namespace nimbrel
