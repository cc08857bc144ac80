#pragma once
// The study console under /console/: server-made HTML pages for a study team, behind an
// administrator login, independent of the HTTP library that carries them.
//
//   Console console(db, settings, refusals, {.tls = false});
//   const ConsoleAnswer a = console.answer({"GET", "/console/live", cookieHeader, "", "", address});
//
// What every answer guarantees:
// - A page or call other than the login page, its style and its script needs the session cookie
//   of a logged-in administrator (HttpOnly, SameSite=Strict, Path=/console, Secure under TLS, with
//   an expiry). Without it a page sends the browser to the login page and a data call gets 401.
// - Every POST carries the session's CSRF token (a login carries the login form's own token,
//   bound to a cookie of its own); a missing or wrong one gets 403 and changes nothing.
// - Failed logins are budgeted per client address and per name: past the budget, 429.
// - Every answer carries no-store caching, a strict Content-Security-Policy (our own script and
//   style only) and the other security headers.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/RefusalCounts.h"
#include "server/Settings.h"
#include "server/Store.h"

namespace nimbrel::server {

struct ConsoleOptions {
    bool tls = false;  // answers go out over HTTPS
    std::chrono::seconds sessionLifetime = std::chrono::hours(8);
    std::size_t maxLoginFailures = 10;  // per address and per name, in:
    std::chrono::seconds loginWindow = std::chrono::minutes(15);
};

struct ConsoleRequest {
    std::string method;
    std::string target;  // as received: path and maybe "?query"
    std::string cookie;  // the Cookie header; empty when absent
    std::string body;
    std::string contentType;
    std::string address;  // the client's address
};

// An open file whose bytes are the answer (a download); the descriptor is closed with it.
class OpenFile final {
  public:
    OpenFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}
    OpenFile& operator=(OpenFile&&) = delete;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();
    // Hands the descriptor over to the caller, who closes it.
    int release() { return std::exchange(fd_, -1); }
    std::uint64_t size() const { return size_; }

  private:
    int fd_;
    std::uint64_t size_;
};

struct ConsoleAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Type among them
    std::string body;
    std::shared_ptr<OpenFile> file;  // set: the body is this file's bytes

    std::optional<std::string> header(const std::string& name) const;
};

// True for targets the console answers (its path is /console or under /console/).
bool isConsolePath(std::string_view target);

class Console final {
  public:
    Console(Store& db, const Settings& settings, const RefusalCounts& refusals, ConsoleOptions options = {});
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Safe from several threads at once; may block on the database or a password hash.
    ConsoleAnswer answer(const ConsoleRequest& request);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nimbrel::server
