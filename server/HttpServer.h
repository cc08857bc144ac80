#pragma once
// Serves the research protocol over HTTP (or HTTPS with a certificate): an event-driven front
// (Boost.Beast on Asio) whose connections hold no thread while they wait, in front of worker
// threads that run the research calls (see server/HttpConnection.h for the limits).
//
// Routes: GET and POST <root>/lumora/TRUNK/api/<call>. Every protocol answer is an XML envelope
// with HTTP status 200; bodies over the size limit and malformed requests get the uniform failure.
// With a web root, every other path outside /lumora/ is answered by the files of that folder (the
// browser game, see server/StaticFiles.h), so the game and its research calls share one origin.
// With the console, /console/ is the study console (see server/console/Console.h); without it,
// /console/ is 404 like any unknown path.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "server/Api.h"

namespace nimbrel::server {

struct ListenOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;   // 0: a free port chosen by the system
    std::string tlsCertFile;  // both set: serve HTTPS
    std::string tlsKeyFile;
    std::optional<std::filesystem::path> webRoot;  // set: serve this web build folder at "/"
    bool console = false;                          // serve the study console at /console/
};

class HttpServer final {
  public:
    // Binds and starts serving. Throws std::runtime_error when the address cannot be bound, the
    // certificate cannot be loaded or the web root cannot be served (see StaticFiles).
    HttpServer(Api& api, const Settings& settings, const ListenOptions& listen);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    // Stops (see stop()) and joins the threads.
    ~HttpServer();

    std::uint16_t port() const;
    bool tls() const;

    // Blocks until stop() has run (from another thread).
    void wait();
    // Stops accepting, closes the connections that wait for or are still receiving a request,
    // answers the requests under way (within Settings::stopGrace) and joins the threads. Idempotent.
    void stop();

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nimbrel::server
