#pragma once
// The research server inside another program (the game plays against it when no server address
// is configured).
//
//   nimbrel::server::EmbeddedServer::Options options;
//   options.dbPath = dataDir + "/research.sqlite";   // created on first use
//   options.gameId = id;                             // the game's id and key are registered
//   options.gameKey = key;                           // (the key of an existing game is updated)
//   auto started = nimbrel::server::EmbeddedServer::start(options);
//   if (!started) { report(started.error()); ... }
//   session.Initialize(id, key, platform, started.value()->baseUrl());
//
// The server listens on 127.0.0.1 on a port the system picks (port() tells it) and runs on its own
// threads; baseUrl() is "http://127.0.0.1:PORT/lumora/TRUNK/", the base the client appends "api/"
// and the call name to. Open enrollment is on, so the first login of a name creates the account.
// Destroying the object stops the server, finishes requests under way and joins its threads.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "server/Settings.h"

namespace nimbrel::server {

class Api;
class Store;
class HttpServer;

// A value or the text of what went wrong.
template <class T>
class Result {
  public:
    Result(T value) : v_(std::move(value)) {}
    static Result failure(std::string message) { return Result(Error{std::move(message)}); }
    explicit operator bool() const { return v_.index() == 0; }
    T& value() { return std::get<0>(v_); }
    const std::string& error() const { return std::get<1>(v_).message; }

  private:
    struct Error {
        std::string message;
    };
    explicit Result(Error e) : v_(std::move(e)) {}
    std::variant<T, Error> v_;
};

class EmbeddedServer final {
  public:
    struct Options {
        std::string dbPath;
        std::int64_t gameId = 0;
        std::string gameKey;  // 32 characters
        bool openEnrollment = true;
        bool anonymousLogging = true;
        Settings settings;  // log sink, hashing cost, limits
    };

    static Result<std::unique_ptr<EmbeddedServer>> start(const Options& options);

    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;
    ~EmbeddedServer();

    std::uint16_t port() const;
    std::string baseUrl() const;

  private:
    EmbeddedServer() = default;
    std::unique_ptr<Store> db_;
    std::unique_ptr<Api> api_;
    std::unique_ptr<HttpServer> http_;
};

}  // namespace nimbrel::server
