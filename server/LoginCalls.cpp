// "game_status" and "login": status flags, password, user-code and anonymous logins, logout.

#include <cctype>

#include "proto/Cipher.h"
#include "server/Handlers.h"
#include "server/Params.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

constexpr const char* kBadLogin = "The user name or password is not correct.";
constexpr const char* kThrottled = "Too many login attempts. Please wait a few minutes and try again.";

std::string nameKeyOf(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string newUniversalId() {
    return toHex(proto::randomBytes(16));
}

void recordAttempt(Services& s, const Call& call, const std::optional<std::string>& name,
                   std::optional<std::int64_t> anonId, const char* outcome) {
    s.db.write([&](Connection& c) {
        c.query(
             "INSERT INTO login_attempts(game_id, user_name, anon_id, address, outcome, at) "
             "VALUES(?,?,?,?,?,?)")
            .bind(1, call.game.id)
            .bind(2, name)
            .bind(3, anonId)
            .bind(4, call.address)
            .bind(5, outcome)
            .bind(6, nowSeconds())
            .run();
    });
    const std::string who =
        name ? "user \"" + logSafe(*name) + "\"" : "anonymous " + std::to_string(anonId.value_or(0));
    s.settings.log("login game=" + std::to_string(call.game.id) + " " + who + " from " +
                   logSafe(call.address) + ": " + outcome);
}

// Opens a new session for the account, superseding its live one, and builds the login result.
Answer startSession(Services& s, const Call& call, std::int64_t accountId,
                    const std::optional<std::string>& sentUid, const std::optional<std::string>& platform) {
    const std::string apiKey = toHex(proto::randomBytes(32));
    return s.db.write([&](Connection& c) {
        const std::int64_t now = nowSeconds();
        const std::int64_t idleCutoff = now - s.settings.sessionIdleTimeout.count();
        // Logins to one account take turns from here on, whichever server process runs them: a
        // (no-op) write locks the account's row until this transaction ends.
        c.query("UPDATE accounts SET in_class=in_class WHERE id=?").bind(1, accountId).run();
        auto& acc = c.query("SELECT universal_id, in_class FROM accounts WHERE id=?");
        acc.bind(1, accountId);
        if (!acc.step()) throw StoreError("account vanished during login");
        const std::string universalId = acc.text(0);
        const bool inClass = acc.integer(1) != 0;
        acc.reset();

        c.query("UPDATE sessions SET state='ended' WHERE account_id=? AND state='live' AND last_seen_at<?")
            .bind(1, accountId)
            .bind(2, idleCutoff)
            .run();
        auto& live =
            c.query("SELECT id FROM sessions WHERE account_id=? AND state='live' ORDER BY id DESC LIMIT 1");
        live.bind(1, accountId);
        std::optional<std::int64_t> previous;
        if (live.step()) previous = live.integer(0);
        live.reset();
        const bool continued = previous && sentUid && constantTimeEquals(*sentUid, universalId);
        c.query("UPDATE sessions SET state='superseded' WHERE account_id=? AND state='live'")
            .bind(1, accountId)
            .run();
        // Caches of this account's sessions, here and in other server processes, drop them.
        s.db.announce(c, RowChange::account(accountId));
        c.query(
             "INSERT INTO sessions(account_id, key_hash, state, started_at, last_seen_at, platform, "
             "continues_session) "
             "VALUES(?,?,'live',?,?,?,?)")
            .bind(1, accountId)
            .bind(2, sha256Hex(apiKey))
            .bind(3, now)
            .bind(4, now)
            .bind(5, platform)
            .bind(6, continued ? previous : std::nullopt)
            .run();

        ResultXml result;
        addStatusFlags(result, call.game);
        result.flag("InClass", inClass)
            .add("ApiKey", apiKey)
            .add("UniversalID", universalId)
            .add("ServerTime", now)
            .flag("Continued", continued);
        return Answer::ok(result.str());
    });
}

Answer anonymousLogIn(Services& s, const Call& call, const Params& p) {
    const auto anonId = *p.integer("AnonymousUserID", 0, 4294967295LL, true);
    const auto uid = p.text("UniversalID", 64);
    const auto platform = p.text("Platform", 32);
    const auto accountId = s.db.write([&](Connection& c) -> std::optional<std::int64_t> {
        c.query(
             "INSERT INTO accounts(game_id, kind, anon_id, universal_id, created_at) "
             "VALUES(?,'anonymous',?,?,?) "
             "ON CONFLICT(game_id, anon_id) DO NOTHING")
            .bind(1, call.game.id)
            .bind(2, anonId)
            .bind(3, newUniversalId())
            .bind(4, nowSeconds())
            .run();
        auto& q = c.query("SELECT id, disabled_at FROM accounts WHERE game_id=? AND anon_id=?");
        q.bind(1, call.game.id).bind(2, anonId);
        if (!q.step()) throw StoreError("anonymous account could not be made");
        const auto id = q.integer(0);
        const bool disabled = !q.isNull(1);
        q.reset();
        if (disabled) return std::nullopt;  // the study team disabled this player
        return id;
    });
    if (!accountId) {
        recordAttempt(s, call, std::nullopt, anonId, "refused: player disabled");
        return Answer::fail(401, kBadLogin);
    }
    recordAttempt(s, call, std::nullopt, anonId, "anonymous login");
    return startSession(s, call, *accountId, uid, platform);
}

struct AccountRow {
    std::int64_t id = 0;
    std::optional<std::string> passwordHash;
    std::optional<std::string> codeHash;
};

}  // namespace

Answer gameStatus(Services&, const Call& call) {
    Params p(call.params, {});
    ResultXml result;
    addStatusFlags(result, call.game);
    return Answer::ok(result.str());
}

Answer logIn(Services& s, const Call& call) {
    const Params p(call.params, {"Username", "Password", "UserCode", "AnonymousUserID", "UniversalID"});
    if (p.has("AnonymousUserID")) {
        if (p.has("Username") || p.has("Password") || p.has("UserCode"))
            throw ParamError("An anonymous login takes no user name, password or user code.");
        return anonymousLogIn(s, call, p);
    }
    const auto name = *p.text("Username", 64, true);
    if (p.has("Password") == p.has("UserCode")) throw ParamError("Give either a password or a user code.");
    const bool byCode = p.has("UserCode");
    const auto secret = byCode ? *p.text("UserCode", 256, true) : *p.text("Password", 1024, true);
    const auto uid = p.text("UniversalID", 64);
    const auto platform = p.text("Platform", 32);
    const std::string key = nameKeyOf(name);

    if (s.throttle.admit(key, call.address) == LoginThrottle::Verdict::Wait) {
        recordAttempt(s, call, name, std::nullopt, "refused: too many attempts");
        return Answer::fail(429, kThrottled);
    }

    const auto account = s.db.read([&](Connection& c) -> std::optional<AccountRow> {
        auto& q = c.query(
            "SELECT id, password_hash, code_hash FROM accounts WHERE game_id=? AND kind='registered' AND "
            "name_key=? AND disabled_at IS NULL");
        q.bind(1, call.game.id).bind(2, key);
        if (!q.step()) return std::nullopt;
        AccountRow row{q.integer(0), q.optionalText(1), q.optionalText(2)};
        q.reset();
        return row;
    });

    std::optional<std::int64_t> accountId;
    const char* outcome = "refused: wrong name or secret";
    if (account) {
        const auto& hash = byCode ? account->codeHash : account->passwordHash;
        if (hash && s.hasher.verify(*hash, secret)) {
            accountId = account->id;
            outcome = byCode ? "accepted (user code)" : "accepted";
        } else if (!hash) {
            s.hasher.verifyNothing(secret);
        }
    } else if (call.game.openEnrollment && !byCode) {
        const std::string hash = s.hasher.hash(secret);
        accountId = s.db.write([&](Connection& c) -> std::optional<std::int64_t> {
            auto& insert = c.query(
                "INSERT INTO accounts(game_id, kind, user_name, name_key, password_hash, universal_id, "
                "created_at) "
                "VALUES(?,'registered',?,?,?,?,?) ON CONFLICT(game_id, name_key) DO NOTHING RETURNING id");
            insert.bind(1, call.game.id)
                .bind(2, name)
                .bind(3, key)
                .bind(4, hash)
                .bind(5, newUniversalId())
                .bind(6, nowSeconds());
            // No row: someone enrolled the name at the same moment.
            if (!insert.step()) return std::nullopt;
            const auto id = insert.integer(0);
            insert.reset();
            return id;
        });
        if (accountId) outcome = "accepted (new account enrolled)";
    } else {
        s.hasher.verifyNothing(secret);
    }

    s.throttle.record(key, call.address, accountId.has_value());
    recordAttempt(s, call, name, std::nullopt, outcome);
    if (!accountId) return Answer::fail(401, kBadLogin);
    return startSession(s, call, *accountId, uid, platform);
}

Answer logOut(Services& s, const Call& call) {
    const Params p(call.params, {});
    return s.db.write([&](Connection& c) {
        c.query("UPDATE sessions SET state='ended' WHERE id=? AND state='live'")
            .bind(1, call.session->id)
            .run();
        s.db.announce(c, RowChange::session(call.session->id));
        return Answer::done();
    });
}

}  // namespace nimbrel::server
