/*
 * Keeps the console's logins in the console_sessions table and derives the form token that belongs
 * to each. Opening a session draws a random token, stores its hash and hands the token itself to
 * the caller; finding and closing hash the token they are given to reach the same row. The form
 * token is not stored, since it can be computed again from the session token whenever a session is
 * found, and it is later compared with what a form sent.
 */
#include "server/console/ConsoleSessions.h"

#include <sodium.h>

#include "proto/Cipher.h"
#include "server/Text.h"

namespace nimbrel::server {

bool isSessionToken(std::string_view token) {
    // The 32 random bytes of open make 64 hex digits. Capitals are refused below because the hash
    // is taken over the text, where "A" and "a" differ.
    if (token.size() != 64) return false;
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string ConsoleSessions::open(std::int64_t adminId) {
    const std::string token = toHex(proto::randomBytes(32));
    const std::int64_t now = nowSeconds();
    db_.write([&](Connection& c) {
        // Expired rows are cleared at each login, in the same write as the insert; until then find
        // passes over them by its own test of expires_at.
        c.query("DELETE FROM console_sessions WHERE expires_at<=?").bind(1, now).run();
        c.query("INSERT INTO console_sessions(token_hash, admin_id, created_at, expires_at) VALUES(?,?,?,?)")
            .bind(1, sha256Hex(token))
            .bind(2, adminId)
            .bind(3, now)
            .bind(4, now + lifetime_.count())
            .run();
    });
    return token;
}

std::optional<ConsoleSession> ConsoleSessions::find(std::string_view token) const {
    // Malformed input ends here, before any hashing or reading of the store.
    if (!isSessionToken(token)) return std::nullopt;
    // Found by the token's hash: the lookup's timing tells nothing about the token itself.
    auto session = db_.read([&](Connection& c) -> std::optional<ConsoleSession> {
        auto& q = c.query(
            "SELECT a.id, a.name FROM console_sessions s JOIN admins a ON a.id=s.admin_id "
            "WHERE s.token_hash=? AND s.expires_at>?");
        q.bind(1, sha256Hex(token)).bind(2, nowSeconds());
        std::optional<ConsoleSession> found;
        // The last field, csrf, stays empty here and is filled in after the read, as it needs only
        // the token.
        if (q.step()) found = ConsoleSession{q.integer(0), q.text(1), {}};
        q.reset();
        return found;
    });
    if (session) session->csrf = csrfOf(token);
    return session;
}

void ConsoleSessions::close(std::string_view token) {
    if (!isSessionToken(token)) return;
    db_.write([&](Connection& c) {
        c.query("DELETE FROM console_sessions WHERE token_hash=?").bind(1, sha256Hex(token)).run();
    });
}

std::string ConsoleSessions::csrfOf(std::string_view token) {
    static constexpr std::string_view kPurpose = "nimbrel console form";
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    // The token is the key and the fixed purpose the message, so the value placed in forms does
    // not reveal the token. Changing the purpose makes forms already open fail to match.
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(kPurpose.data()),
                                  kPurpose.size());
    crypto_auth_hmacsha256_final(&state, mac);
    return toHex(std::string_view(reinterpret_cast<const char*>(mac), sizeof mac));
}

bool ConsoleSessions::csrfMatches(const ConsoleSession& session, std::string_view given) {
    // A session whose csrf was not filled in matches nothing, not even an empty value from the
    // form.
    return !session.csrf.empty() && constantTimeEquals(session.csrf, given);
}

}  // namespace nimbrel::server
