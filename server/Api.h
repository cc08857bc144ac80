#pragma once
// The research protocol behind the HTTP routes: decodes a request, checks its game and key,
// resolves its session, runs the call and wraps the answer in the XML envelope.

#include <memory>
#include <string>

#include "server/Call.h"

namespace nimbrel::server {

// One HTTP request as the transport received it.
struct HttpRequest {
    std::string method;       // "GET" or "POST"
    std::string call;         // the last path segment, e.g. "game_log"
    std::string query;        // raw query string (GET fields)
    std::string body;         // raw body (POST fields)
    std::string contentType;  // of the body
    std::string address;      // the client's IP address
};

// The single answer for every request whose game, Data or GameKey does not check out: the same
// bytes whichever check failed.
std::string uniformFailureBody();

class Api final {
  public:
    Api(Store& db, const Settings& settings);
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    // Handles one request; the result is the envelope text, always sent with HTTP status 200.
    std::string handle(const HttpRequest& request);

  private:
    Answer process(const HttpRequest& request, std::optional<Game>& game);

    Store& db_;
    Settings settings_;
    PasswordHasher hasher_;
    LoginThrottle throttle_;
    Services services_;
};

}  // namespace nimbrel::server
