// "game_status" and "login": status flags, password, user-code and anonymous logins, logout.

#include <cctype>

#include "proto/Cipher.h"
#include "server/Handlers.h"
#include "server/Params.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

// The one answer to every refused login, whatever the reason (wrong secret, unknown name, too
// many attempts, no new accounts from this address for now, an anonymous id in use elsewhere).
constexpr const char* kBadLogin = "The user name or password is not correct.";

std::string newUniversalId() {
    return toHex(proto::randomBytes(16));
}

std::int64_t nowMillis() {
    return nowMicros() / 1000;
}

void logAttempt(Services& s, const Call& call, const std::optional<std::string>& name,
                std::optional<std::int64_t> anonId, const char* outcome) {
    const std::string who =
        name ? "user \"" + logSafe(*name) + "\"" : "anonymous " + std::to_string(anonId.value_or(0));
    s.settings.log("login game=" + std::to_string(call.game.id) + " " + who + " from " +
                   logSafe(call.address) + ": " + outcome);
}

// A checked attempt leaves a row in login_attempts (a refused one only a log line, so that a flood
// of refused attempts does not fill the table).
// The throttle learns the outcome of an admitted attempt in the same transaction.
void recordAttempt(Services& s, const Call& call, const std::optional<std::string>& name,
                   std::optional<std::int64_t> anonId, const char* outcome,
                   const LoginThrottle::Ticket* ticket = nullptr, bool success = false) {
    s.db.write([&](Connection& c) {
        if (ticket && success) s.throttle.succeeded(c, *ticket);
        if (ticket && !success) s.throttle.failed(c, *ticket, nowMillis());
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
    logAttempt(s, call, name, anonId, outcome);
}

// Opens a new session for the account, superseding its live one, and builds the login result.
// With byIdOnly (an anonymous login, whose id is no secret) a live session is superseded only by a
// login that sends the account's UniversalID; otherwise the login is refused (nullopt).
std::optional<Answer> startSession(Services& s, const Call& call, std::int64_t accountId,
                                   const std::optional<std::string>& sentUid,
                                   const std::optional<std::string>& platform, bool byIdOnly = false) {
    const std::string apiKey = toHex(proto::randomBytes(32));
    return s.db.write([&](Connection& c) -> std::optional<Answer> {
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
        if (byIdOnly && previous && !continued) return std::nullopt;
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
    // The client makes up this 32-bit id itself and keeps it: it names the account but proves
    // nothing. The account's UniversalID (128 random bits, given out at its first login) is what
    // the client must send to take over a live session.
    const auto anonId = *p.integer("AnonymousUserID", 0, 4294967295LL, true);
    const auto uid = p.text("UniversalID", 64);
    const auto platform = p.text("Platform", 32);
    struct Found {
        std::int64_t id = 0;
        bool disabled = false;  // the study team disabled this player
        std::string universalId;
    };
    const auto account = s.db.write([&](Connection& c) -> std::optional<Found> {
        const auto find = [&]() -> std::optional<Found> {
            auto& q =
                c.query("SELECT id, disabled_at, universal_id FROM accounts WHERE game_id=? AND anon_id=?");
            q.bind(1, call.game.id).bind(2, anonId);
            if (!q.step()) return std::nullopt;
            const Found found{q.integer(0), !q.isNull(1), q.text(2)};
            q.reset();
            return found;
        };
        if (auto found = find()) {
            // The id alone, without the account's UniversalID, is a guess as far as anyone can tell:
            // it counts against the address like a wrong password, so ids cannot be tried by the
            // thousand to find someone's account.
            if (found->disabled || (uid && constantTimeEquals(*uid, found->universalId))) return found;
            if (!s.throttle.admitUnprovenLogin(c, call.address, nowMillis())) return std::nullopt;
            return found;
        }
        if (!s.throttle.admitNewAccount(c, call.address, nowMillis())) return std::nullopt;
        c.query(
             "INSERT INTO accounts(game_id, kind, anon_id, universal_id, created_at) "
             "VALUES(?,'anonymous',?,?,?) "
             "ON CONFLICT(game_id, anon_id) DO NOTHING")
            .bind(1, call.game.id)
            .bind(2, anonId)
            .bind(3, newUniversalId())
            .bind(4, nowSeconds())
            .run();
        if (auto found = find()) return found;
        throw StoreError("anonymous account could not be made");
    });
    if (!account) {
        logAttempt(s, call, std::nullopt, anonId,
                   "refused: too many attempts or new accounts from this address");
        return Answer::fail(401, kBadLogin);
    }
    if (account->disabled) {
        logAttempt(s, call, std::nullopt, anonId, "refused: player disabled");
        return Answer::fail(401, kBadLogin);
    }
    auto answer = startSession(s, call, account->id, uid, platform, true);
    recordAttempt(s, call, std::nullopt, anonId,
                  answer ? "anonymous login" : "refused: the id's session is live elsewhere");
    return answer ? std::move(*answer) : Answer::fail(401, kBadLogin);
}

struct AccountRow {
    std::int64_t id = 0;
    std::optional<std::string> passwordHash;
    std::optional<std::string> codeHash;
    std::string universalId;
};

struct Admission {
    std::optional<AccountRow> account;
    std::optional<LoginThrottle::Ticket> ticket;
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

    const auto admission = s.db.write([&](Connection& c) {
        Admission a;
        auto& q = c.query(
            "SELECT id, password_hash, code_hash, universal_id FROM accounts WHERE game_id=? AND "
            "kind='registered' AND name_key=? AND disabled_at IS NULL");
        q.bind(1, call.game.id).bind(2, key);
        if (q.step()) a.account = AccountRow{q.integer(0), q.optionalText(1), q.optionalText(2), q.text(3)};
        q.reset();
        const bool knownDevice = a.account && uid && constantTimeEquals(*uid, a.account->universalId);
        a.ticket = s.throttle.admit(c, key, knownDevice, call.address, nowMillis());
        return a;
    });
    if (!admission.ticket) {
        logAttempt(s, call, name, std::nullopt, "refused: too many attempts");
        return Answer::fail(401, kBadLogin);
    }
    const auto& account = admission.account;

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
        if (utf8Length(secret) < s.settings.minNewPasswordLength) {
            s.hasher.verifyNothing(secret);
            recordAttempt(s, call, name, std::nullopt, "refused: new password too short", &*admission.ticket);
            return Answer::fail(401, "A new account needs a password of at least " +
                                         std::to_string(s.settings.minNewPasswordLength) + " characters.");
        }
        const std::string hash = s.hasher.hash(secret);
        outcome = "refused: name taken, or too many new accounts from this address";
        accountId = s.db.write([&](Connection& c) -> std::optional<std::int64_t> {
            if (!s.throttle.admitNewAccount(c, call.address, nowMillis())) return std::nullopt;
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

    recordAttempt(s, call, name, std::nullopt, outcome, &*admission.ticket, accountId.has_value());
    if (!accountId) return Answer::fail(401, kBadLogin);
    return *startSession(s, call, *accountId, uid, platform);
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
