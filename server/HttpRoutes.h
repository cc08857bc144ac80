#pragma once
// Which part of the server answers a request: the research calls under /lumora/TRUNK/api/<call>,
// the web files everywhere outside /lumora/ (when a web folder is served), or nobody (404).

#include <string>
#include <string_view>

namespace nimbrel::server {

struct HttpRoute {
    enum class Kind { Research, Web, NotFound };
    Kind kind = Kind::NotFound;
    std::string call;   // Research: the call's name, e.g. "game_log"
    std::string query;  // Research: the raw query string (GET fields)
};

// `target` is the request target as received; research calls take GET and POST only.
HttpRoute routeOf(std::string_view method, std::string_view target, bool servesWebFiles);

// True for calls whose answers cost a password hash: they run on the login threads.
bool isLoginCall(const HttpRoute& route, std::string_view method);

}  // namespace nimbrel::server
