#pragma once
// Serves the research protocol over HTTP (or HTTPS with a certificate) with cpp-httplib, on its
// own listening thread and httplib's worker pool.
//
// Routes: GET and POST <root>/lumora/TRUNK/api/<call>. Every protocol answer is an XML envelope
// with HTTP status 200; bodies over the size limit and malformed requests get the uniform failure.
// With a web root, every other path outside /lumora/ is answered by the files of that folder (the
// browser game, see server/StaticFiles.h), so the game and its research calls share one origin.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "server/Api.h"

namespace httplib {
class Server;
}

namespace nimbrel::server {

class StaticFiles;

struct ListenOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;   // 0: a free port chosen by the system
    std::string tlsCertFile;  // both set: serve HTTPS
    std::string tlsKeyFile;
    std::optional<std::filesystem::path> webRoot;  // set: serve this web build folder at "/"
};

class HttpServer final {
  public:
    // Binds and starts serving. Throws std::runtime_error when the address cannot be bound, the
    // certificate cannot be loaded or the web root cannot be served (see StaticFiles).
    HttpServer(Api& api, const Settings& settings, const ListenOptions& listen);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    // Stops accepting, finishes the requests under way and joins the threads.
    ~HttpServer();

    std::uint16_t port() const { return port_; }
    bool tls() const { return tls_; }

    // Blocks until the server stops (after stop() from another thread or a signal handler).
    void wait();
    void stop();

  private:
    Api& api_;
    std::unique_ptr<StaticFiles> web_;
    std::unique_ptr<httplib::Server> server_;
    std::uint16_t port_ = 0;
    bool tls_ = false;
    std::thread thread_;
};

}  // namespace nimbrel::server
