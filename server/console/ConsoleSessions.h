#pragma once
// Sessions of the study console. A session is a random 256-bit token that lives only in the
// administrator's cookie; the database keeps its SHA-256, so a copy of the database opens no
// session. Each session has a CSRF token derived from its own token (an HMAC), so forms carry
// a value an attacker's page can neither read nor make, and nothing more is stored.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/Store.h"

namespace nimbrel::server {

struct ConsoleSession {
    std::int64_t adminId = 0;
    std::string adminName;
    std::string csrf;  // the token every form of this session must carry
};

class ConsoleSessions final {
  public:
    ConsoleSessions(Store& db, std::chrono::seconds lifetime) : db_(db), lifetime_(lifetime) {}

    // A new session's token (64 hex digits) for the administrator; expired sessions are deleted.
    std::string open(std::int64_t adminId);
    // The live session of a cookie's token, or nullopt for a missing, malformed, unknown or
    // expired one.
    std::optional<ConsoleSession> find(std::string_view token) const;
    void close(std::string_view token);

    std::chrono::seconds lifetime() const { return lifetime_; }

    // The CSRF token that belongs to a session token.
    static std::string csrfOf(std::string_view token);
    // True when `given` is the session's CSRF token (compared in constant time).
    static bool csrfMatches(const ConsoleSession& session, std::string_view given);

  private:
    Store& db_;
    std::chrono::seconds lifetime_;
};

// A token as the cookie must carry it: 64 lower-case hex digits.
bool isSessionToken(std::string_view token);

}  // namespace nimbrel::server
