/*
 * Sorts a request by method and target alone, without touching the research calls or files
 * themselves. The path is decoded before it is matched, while the query is handed on raw for its
 * reader to decode. A GET of "/lumora/TRUNK/api/game_log?a=1" becomes a Research route with call
 * "game_log" and query "a=1".
 */
#include "server/HttpRoutes.h"

#include "proto/FormEncoding.h"

namespace nimbrel::server {
namespace {

constexpr std::string_view kApiPrefix = "/lumora/TRUNK/api/";
constexpr std::size_t kMaxCallName = 32;

// The letters-and-underscore rule also refuses slashes and dots, so a deeper path is not taken for
// a call.
bool isCallName(std::string_view name) {
    if (name.empty() || name.size() > kMaxCallName) return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) return false;
    return true;
}

// Paths under /lumora/ belong to the research protocol: the web files never answer there, so an
// unknown call keeps its plain 404.
bool isResearchPath(std::string_view path) {
    return path == "/lumora" || path.starts_with("/lumora/");
}

}  // namespace

HttpRoute routeOf(std::string_view method, std::string_view target, bool servesWebFiles) {
    // The split comes before decoding, so an encoded question mark (%3F) stays part of the path.
    const auto q = target.find('?');
    const std::string_view rawPath = target.substr(0, q);
    const auto path = proto::percentDecoded(rawPath, proto::Plus::IsPlus);
    if (!path) return {servesWebFiles ? HttpRoute::Kind::Web : HttpRoute::Kind::NotFound, {}, {}};
    if (path->starts_with(kApiPrefix) && (method == "GET" || method == "POST")) {
        const std::string_view name = std::string_view(*path).substr(kApiPrefix.size());
        if (isCallName(name))
            return {HttpRoute::Kind::Research, std::string(name),
                    q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1))};
    }
    // The default route is NotFound. Other methods on a call path, such as HEAD, end here as well.
    if (isResearchPath(*path)) return {};
    return {servesWebFiles ? HttpRoute::Kind::Web : HttpRoute::Kind::NotFound, {}, {}};
}

bool isLoginCall(const HttpRoute& route, std::string_view method) {
    return route.kind == HttpRoute::Kind::Research && route.call == "login" && method == "POST";
}

}  // namespace nimbrel::server
