/*
 * Sets up the services that live as long as the console and gives the handlers their helpers for
 * reading fields and building answers. partsFor carries the session's name and CSRF token into a
 * page, and errorPage builds on it. The builders set no security headers, since Console::answer
 * adds those to whatever a handler returns.
 */
#include "server/console/ConsoleCall.h"

#include <charconv>

namespace nimbrel::server {

// The settings and options are copied, but db and refusals are references, so both must outlive
// the console.
ConsoleServices::ConsoleServices(Store& database, const Settings& s, const RefusalCounts& r, ConsoleOptions o)
    : db(database),
      settings(s),
      refusals(r),
      options(o),
      hasher(s.hashOps, s.hashMemory, 2),
      sessions(database, o.sessionLifetime),
      budget(o.maxLoginFailures, o.loginWindow) {}

std::optional<std::string> ConsoleCall::field(const std::string& name) const {
    if (const auto it = form.find(name); it != form.end()) return it->second;
    if (const auto it = query.find(name); it != query.end()) return it->second;
    return std::nullopt;
}

// The whole text must be a number: "-5" gives -5, while "12x", " 5", "+5" and a value beyond 64
// bits give nullopt.
std::optional<std::int64_t> ConsoleCall::number(const std::string& name) const {
    const auto text = field(name);
    if (!text || text->empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

ConsoleAnswer htmlAnswer(int status, std::string html) {
    ConsoleAnswer a;
    a.status = status;
    a.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    a.body = std::move(html);
    return a;
}

ConsoleAnswer jsonAnswer(std::string json) {
    ConsoleAnswer a;
    a.headers.emplace_back("Content-Type", "application/json");
    a.body = std::move(json);
    return a;
}

ConsoleAnswer textAnswer(int status, std::string text) {
    ConsoleAnswer a;
    a.status = status;
    a.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    a.body = std::move(text) + "\n";
    return a;
}

ConsoleAnswer redirectTo(const std::string& location) {
    ConsoleAnswer a;
    a.status = 303;
    a.headers.emplace_back("Location", location);
    a.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    return a;
}

PageParts partsFor(const ConsoleCall& call, std::string title, Section section) {
    PageParts p;
    p.title = std::move(title);
    p.section = section;
    if (call.session) {
        p.adminName = call.session->adminName;
        p.csrf = call.session->csrf;
    }
    // A "done" field in the query becomes the notice, so the page behind a redirect can say what
    // was done.
    if (const auto done = call.query.find("done"); done != call.query.end()) p.notice = done->second;
    return p;
}

ConsoleAnswer errorPage(const ConsoleCall& call, int status, const std::string& message) {
    PageParts p = partsFor(call, status == 404 ? "Not found" : "Not done", Section::None);
    // Replaces any notice that partsFor took from the query.
    p.notice = message;
    p.noticeIsError = true;
    p.body = "<p><a href=\"/console/live\">Back to the live view</a></p>";
    return htmlAnswer(status, pageHtml(p));
}

// The value is written as it stands, so it must hold no semicolon. A maxAge of zero makes the
// browser delete the cookie.
std::string cookieHeader(const ConsoleServices& s, const std::string& name, const std::string& value,
                         std::chrono::seconds maxAge) {
    return name + "=" + value + "; Path=/console; Max-Age=" + std::to_string(maxAge.count()) +
           "; HttpOnly; SameSite=Strict" + (s.options.tls ? "; Secure" : "");
}

// Works byte by byte, so a two-byte UTF-8 character with the bytes C3 A9 becomes "%C3%A9", and a
// space becomes "%20".
std::string urlEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // A plain char may be negative, and its shifted value would then index outside kHex.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

}  // namespace nimbrel::server
