#include "server/EmbeddedServer.h"

#include <algorithm>
#include <stdexcept>

#include "server/Admin.h"
#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/Store.h"

namespace nimbrel::server {

Result<std::unique_ptr<EmbeddedServer>> EmbeddedServer::start(const Options& options) {
    try {
        if (options.gameKey.size() != 32)
            throw std::invalid_argument("the game key must be 32 characters long");
        std::unique_ptr<EmbeddedServer> server(new EmbeddedServer());
        server->db_ = Store::open(options.dbPath, Store::Mode::CreateIfMissing);
        GameFlags flags;
        flags.openEnrollment = options.openEnrollment;
        flags.anonLoggingEnabled = options.anonymousLogging;
        addGame(*server->db_, options.gameId, options.gameKey, "", flags, true);
        // Loopback connections are cheap to reopen; a short keep-alive lets the game exit promptly.
        Settings settings = options.settings;
        settings.keepAlive = std::min(settings.keepAlive, std::chrono::seconds(1));
        // Its accounts are the local player's own, on a port no other machine reaches: the
        // password length a study server asks of new accounts would only stand in the way.
        settings.minNewPasswordLength = 1;
        // One player logs in now and then: a hash's memory (12 MiB) kept for the next would stay
        // in the game's process for the whole run.
        settings.keepHashMemory = false;
        server->api_ = std::make_unique<Api>(*server->db_, settings);
        server->http_ = std::make_unique<HttpServer>(*server->api_, settings, ListenOptions{});
        return server;
    } catch (const std::exception& e) {
        return Result<std::unique_ptr<EmbeddedServer>>::failure(std::string("research server: ") + e.what());
    }
}

EmbeddedServer::~EmbeddedServer() {
    // Stop taking requests before the store they use goes away.
    http_.reset();
    api_.reset();
    db_.reset();
}

std::uint16_t EmbeddedServer::port() const {
    return http_->port();
}

std::string EmbeddedServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port()) + "/lumora/TRUNK/";
}

}  // namespace nimbrel::server
