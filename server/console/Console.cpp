/*
 * Turns one console request into one answer. Console::answer splits and decodes the target, finds
 * the route in a fixed table, looks up the session if the route needs one, parses a POST's form
 * and checks its CSRF token, and only then runs the handler. Each of its returns goes through
 * withSecurityHeaders, refusals and caught exceptions included. What outlives a request sits in
 * the ConsoleServices that Impl owns.
 */
#include "server/console/Console.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "proto/FormEncoding.h"
#include "server/Text.h"
#include "server/console/ConsoleHandlers.h"

namespace nimbrel::server {
namespace {

// Our own script and style only, forms posting to this origin, never inside a frame.
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

using Handler = ConsoleAnswer (*)(ConsoleServices&, const ConsoleCall&);

enum class Access {
    Open,  // anyone: the login page, its post, the style and script
    Page,  // an administrator; others are sent to the login page
    Data,  // an administrator; others get 401
};

struct Route {
    const char* method;
    const char* path;
    Handler handler;
    Access access;
};

// Paths match exactly, and a path may have one row per method, as the login does. The access level
// decides what answer() checks before the handler runs, so a new row that is not Open gets its
// session check, and a POST its CSRF check, with no code in the handler. The logged-in forms are
// Data: without a session they get 401, not a redirect.
constexpr Route kRoutes[] = {
    {"GET", "/console/login", loginPage, Access::Open},
    {"POST", "/console/login", logIn, Access::Open},
    {"GET", "/console/console.js", consoleScript, Access::Open},
    {"GET", "/console/console.css", consoleStyle, Access::Open},
    {"POST", "/console/logout", logOut, Access::Data},
    {"GET", "/console/live", livePage, Access::Page},
    {"GET", "/console/live.json", liveData, Access::Data},
    {"GET", "/console/players", playersPage, Access::Page},
    {"GET", "/console/player", playerPage, Access::Page},
    {"POST", "/console/reset-password", resetPasswordForm, Access::Data},
    {"POST", "/console/disable", disableForm, Access::Data},
    {"POST", "/console/enable", enableForm, Access::Data},
    {"POST", "/console/withdraw", withdrawForm, Access::Data},
    {"GET", "/console/scores", scoresPage, Access::Page},
    {"GET", "/console/downloads", downloadsPage, Access::Page},
    {"GET", "/console/download", download, Access::Data},
    {"GET", "/console/replay", replayPage, Access::Page},
    {"GET", "/console/replay.json", replayData, Access::Data},
};

// Only the first '=' of a pair splits it, and a piece without one is skipped: "a=1; b=x=y; junk"
// gives a as "1" and b as "x=y".
std::map<std::string, std::string> cookiesOf(std::string_view header) {
    std::map<std::string, std::string> cookies;
    while (!header.empty()) {
        const auto semi = header.find(';');
        std::string_view pair = header.substr(0, semi);
        header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        // The first of a name counts: a cookie set for a narrower path comes first.
        cookies.emplace(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
    }
    return cookies;
}

// Letter case and anything after a semicolon are ignored, so "Application/X-WWW-Form-Urlencoded ;
// charset=utf-8" passes. An empty content type does not.
bool isFormBody(std::string_view contentType) {
    const auto semi = contentType.find(';');
    std::string type(contentType.substr(0, semi));
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    return type == "application/x-www-form-urlencoded";
}

// These are appended after the handler's own headers, not merged with them, so a handler that set
// one of them would send it twice.
ConsoleAnswer withSecurityHeaders(ConsoleAnswer a, bool tls) {
    a.headers.emplace_back("Cache-Control", "no-store");
    a.headers.emplace_back("Content-Security-Policy", kPolicy);
    a.headers.emplace_back("X-Content-Type-Options", "nosniff");
    a.headers.emplace_back("X-Frame-Options", "DENY");
    a.headers.emplace_back("Referrer-Policy", "no-referrer");
    if (tls) a.headers.emplace_back("Strict-Transport-Security", "max-age=31536000");
    return a;
}

}  // namespace

// A descriptor of -1 means it was released or moved to another OpenFile, so just the last holder
// closes it.
OpenFile::~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Gives the first match, ignoring letter case. The sizes are compared first because this form of
// std::equal reads as many characters from name as n has.
std::optional<std::string> ConsoleAnswer::header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return v;
    return std::nullopt;
}

// "/console?x=1" and "/console/live" match, "/consoles" does not. Without a '?' the npos from find
// makes substr take the whole target.
bool isConsolePath(std::string_view target) {
    const std::string_view path = target.substr(0, target.find('?'));
    return path == "/console" || path.starts_with("/console/");
}

struct Console::Impl {
    Impl(Store& db, const Settings& settings, const RefusalCounts& refusals, ConsoleOptions options)
        : services(db, settings, refusals, options) {}
    ConsoleServices services;
};

Console::Console(Store& db, const Settings& settings, const RefusalCounts& refusals, ConsoleOptions options)
    : impl_(std::make_unique<Impl>(db, settings, refusals, options)) {}

// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
Console::~Console() = default;

ConsoleAnswer Console::answer(const ConsoleRequest& request) {
    ConsoleServices& s = impl_->services;
    const auto q = request.target.find('?');
    const auto path =
        proto::percentDecoded(std::string_view(request.target).substr(0, q), proto::Plus::IsPlus);
    const auto query = proto::parseForm(
        q == std::string::npos ? std::string_view() : std::string_view(request.target).substr(q + 1));
    // The empty fallbacks merely fill the struct: a malformed path or query is answered with 400
    // just below, before call is used for anything.
    ConsoleCall call{request, path.value_or(""),         query.value_or(std::map<std::string, std::string>{}),
                     {},      cookiesOf(request.cookie), {},
                     {}};
    const bool tls = s.options.tls;
    if (!path || !query) return withSecurityHeaders(textAnswer(400, "That address is malformed."), tls);
    // This comes before the route lookup and needs no session; the live view's own route then
    // decides whether the login page comes first.
    if (call.path == "/console" || call.path == "/console/")
        return withSecurityHeaders(redirectTo("/console/live"), tls);

    const Route* route = nullptr;
    // Tells a wrong method from a wrong path: GET /console/logout finds the path but no GET row
    // and gets 405, while an unlisted path gets 404.
    bool pathKnown = false;
    for (const auto& r : kRoutes) {
        if (call.path != r.path) continue;
        pathKnown = true;
        if (request.method == r.method) route = &r;
    }
    if (!route) {
        if (pathKnown) {
            auto a = textAnswer(405, "That method is not allowed here.");
            return withSecurityHeaders(std::move(a), tls);
        }
        return withSecurityHeaders(errorPage(call, 404, "There is no such page in the console."), tls);
    }
    // Open routes skip the lookup, so their handlers see an empty call.session even when the
    // browser sent a valid session cookie.
    if (route->access != Access::Open) {
        if (const auto c = call.cookies.find(kSessionCookie); c != call.cookies.end()) {
            call.token = c->second;
            call.session = s.sessions.find(call.token);
        }
        if (!call.session) {
            if (route->access == Access::Page) return withSecurityHeaders(redirectTo("/console/login"), tls);
            return withSecurityHeaders(textAnswer(401, "Log in to the console first."), tls);
        }
    }
    if (std::string_view(route->method) == "POST") {
        // A body of another content type is not parsed at all and is answered like a malformed
        // form.
        const auto form = isFormBody(request.contentType) ? proto::parseForm(request.body) : std::nullopt;
        if (!form) return withSecurityHeaders(textAnswer(400, "That form could not be read."), tls);
        call.form = *form;
        // A form of the console always carries its session's token; the login form carries the
        // token of its own cookie.
        if (route->access != Access::Open) {
            const auto given = call.form.find("csrf");
            // The session can be dereferenced because a route that is not Open has already
            // returned above when there was none.
            if (given == call.form.end() || !ConsoleSessions::csrfMatches(*call.session, given->second))
                return withSecurityHeaders(textAnswer(403,
                                                      "The form was refused: it did not come from this "
                                                      "console. Reload the page and try again."),
                                           tls);
        }
    }
    // A handler refuses input by throwing std::invalid_argument, whose text is shown to the
    // administrator. That catch must stand before the one for std::exception, its base class. For
    // other exceptions the details go to the log and the page shows a fixed sentence.
    try {
        return withSecurityHeaders(route->handler(s, call), tls);
    } catch (const std::invalid_argument& e) {
        return withSecurityHeaders(errorPage(call, 400, e.what()), tls);
    } catch (const std::exception& e) {
        s.settings.log("console: error in " + logSafe(call.path, 40) + ": " + logSafe(e.what(), 300));
        return withSecurityHeaders(errorPage(call, 500, "The console could not complete that request."), tls);
    }
}

}  // namespace nimbrel::server
