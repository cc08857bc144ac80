/*
 * Manages a study's players through transactions on the store. Each change resolves its PlayerRef
 * to an account with findPlayer, which throws before anything is written, then alters the rows and
 * adds an audit line in the same transaction, so neither is kept without the other. Where sessions
 * end or the account goes, the account is also announced to the running servers. On PostgreSQL the
 * store may run a body again after a conflict, so the bodies build their results afresh on each
 * run and change nothing outside the database.
 */
#include "server/Participants.h"

#include <stdexcept>

#include "server/PasswordHasher.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

// The one number a query gives for its parameters (0 for no row or NULL).
std::int64_t single(Connection& c, const std::string& sql, std::initializer_list<std::int64_t> params) {
    // Parameters are numbered from 1 but columns from 0. The value is read before the reset ends
    // the row. A caller for whom 0 and "no value" differ has to tell them apart itself, as
    // studyStatus does for the last record.
    auto& q = c.query(sql);
    int at = 0;
    for (const auto p : params)
        q.bind(++at, p);
    const auto value = q.step() && !q.isNull(0) ? q.integer(0) : 0;
    q.reset();
    return value;
}

// For error messages. findPlayer calls it after checking that exactly one of name and account is
// set, so the fallback 0 is not reached from there.
std::string describe(const PlayerRef& p) {
    return p.name ? "player " + *p.name : "account " + std::to_string(p.accountId.value_or(0));
}

struct Found {
    std::int64_t id = 0;
    bool registered = false;
};

// Turns a reference into the account's id and kind, or throws. It runs on the caller's connection,
// so the lookup belongs to the same transaction as the change that follows.
Found findPlayer(Connection& c, const PlayerRef& p) {
    // Equal has_value() results mean that both were given or neither was; either way the reference
    // is ambiguous.
    if (p.name.has_value() == p.accountId.has_value())
        throw std::invalid_argument("name the player by --name or by --account, not both");
    // The game is looked up first so that a wrong game number is reported as such, not as a
    // missing player.
    auto& game = c.query("SELECT 1 FROM games WHERE id=?");
    game.bind(1, p.gameId);
    const bool gameFound = game.step();
    game.reset();
    if (!gameFound) throw std::invalid_argument("there is no game " + std::to_string(p.gameId));
    const std::string key = p.name ? nameKeyOf(*p.name) : std::string();
    // Both queries also demand the game: account 7 of game 2 is not found through a reference to
    // game 1.
    auto& q = p.name ? c.query("SELECT id, kind FROM accounts WHERE game_id=? AND name_key=?")
                     : c.query("SELECT id, kind FROM accounts WHERE game_id=? AND id=?");
    q.bind(1, p.gameId);
    if (p.name)
        q.bind(2, key);
    else
        q.bind(2, *p.accountId);
    if (!q.step()) {
        q.reset();
        throw std::invalid_argument("game " + std::to_string(p.gameId) + " has no " + describe(p));
    }
    // The columns are copied out before the reset, which ends the row they are read from.
    const Found found{q.integer(0), q.text(1) == "registered"};
    q.reset();
    return found;
}

// Ends the account's live sessions; the running servers drop what they remember of them.
void endSessions(Store& db, Connection& c, std::int64_t accountId) {
    c.query("UPDATE sessions SET state='ended' WHERE account_id=? AND state='live'").bind(1, accountId).run();
    // Announced on the connection of the transaction: on PostgreSQL the watchers are told after
    // the commit, and a rollback drops the notice.
    db.announce(c, RowChange::account(accountId));
}

// Must be called inside the write it describes, so that a rolled back change leaves no line.
// auditLines later joins action and detail with a colon.
void audit(Connection& c, const std::string& action, const std::string& detail) {
    c.query("INSERT INTO audit_log(at, action, detail) VALUES(?,?,?)")
        .bind(1, nowMicros())
        .bind(2, action)
        .bind(3, detail)
        .run();
}

}  // namespace

std::vector<PlayerRow> listPlayers(Store& db, std::int64_t gameId) {
    return db.read([&](Connection& c) {
        // Tells an unknown game, which throws, from a game without players, which gives an empty
        // list.
        if (single(c, "SELECT COUNT(*) FROM games WHERE id=?", {gameId}) == 0)
            throw std::invalid_argument("there is no game " + std::to_string(gameId));
        // Each count is a subquery of its own. Joining sessions and events to the account would
        // multiply them: 3 sessions and 10 events would count as 30. An account without sessions
        // still gets its row, with count 0 and a NULL last_seen_at that leaves lastSeenAt unset.
        auto& q = c.query(
            "SELECT a.id, a.kind, a.user_name, a.anon_id, a.created_at, a.disabled_at, "
            "(SELECT COUNT(*) FROM sessions s WHERE s.account_id=a.id), "
            "(SELECT COUNT(*) FROM events e WHERE e.account_id=a.id), "
            "(SELECT MAX(s.last_seen_at) FROM sessions s WHERE s.account_id=a.id) "
            "FROM accounts a WHERE a.game_id=? ORDER BY a.id");
        q.bind(1, gameId);
        std::vector<PlayerRow> rows;
        while (q.step()) {
            PlayerRow r;
            r.accountId = q.integer(0);
            r.kind = q.text(1);
            r.name = q.optionalText(2);
            if (!q.isNull(3)) r.anonymousId = q.integer(3);
            r.enrolledAt = q.integer(4);
            r.disabled = !q.isNull(5);
            r.sessions = q.integer(6);
            r.records = q.integer(7);
            if (!q.isNull(8)) r.lastSeenAt = q.integer(8);
            rows.push_back(std::move(r));
        }
        return rows;
    });
}

void resetPassword(Store& db, const Settings& settings, const PlayerRef& player,
                   const std::string& password) {
    if (password.empty() || password.size() > 1024)
        throw std::invalid_argument("the password must not be empty");
    // Hashed before the transaction starts, because argon2id is slow by design and would hold the
    // transaction open; a rerun of the body also reuses the result. One place is enough for this
    // single caller.
    const std::string hash = PasswordHasher(settings.hashOps, settings.hashMemory, 1).hash(password);
    db.write([&](Connection& c) {
        const Found found = findPlayer(c, player);
        // Throwing here abandons the transaction before its first write.
        if (!found.registered) throw std::invalid_argument("an anonymous player has no password");
        c.query("UPDATE accounts SET password_hash=? WHERE id=?").bind(1, hash).bind(2, found.id).run();
        endSessions(db, c, found.id);
        audit(c, "reset-password", "account " + std::to_string(found.id));
    });
}

void setPlayerDisabled(Store& db, const PlayerRef& player, bool disabled) {
    db.write([&](Connection& c) {
        const Found found = findPlayer(c, player);
        if (disabled) {
            // The IS NULL condition keeps the time of the first disabling when a disabled player
            // is disabled again. The sessions are ended and the audit line is written in that case
            // too.
            c.query("UPDATE accounts SET disabled_at=? WHERE id=? AND disabled_at IS NULL")
                .bind(1, nowSeconds())
                .bind(2, found.id)
                .run();
            endSessions(db, c, found.id);
        } else {
            c.query("UPDATE accounts SET disabled_at=NULL WHERE id=?").bind(1, found.id).run();
        }
        audit(c, disabled ? "disable-player" : "enable-player", "account " + std::to_string(found.id));
    });
}

// Rows that are found through other rows go first: each DELETE with a subquery needs the sessions,
// survey instances or account it looks through to be there still, so the account itself goes last.
Withdrawal withdrawPlayer(Store& db, const PlayerRef& player) {
    return db.write([&](Connection& c) {
        const Found found = findPlayer(c, player);
        Withdrawal w;
        w.accountId = found.id;
        // Runs a DELETE whose one parameter is the account id and returns how many rows it
        // removed. The count has to be read before the next statement replaces it.
        const auto removed = [&](const char* sql) {
            c.query(sql).bind(1, found.id).run();
            return static_cast<std::int64_t>(c.changes());
        };
        // Login attempts name the player, not the account: matched by the name key or anonymous id.
        c.query(
             "DELETE FROM login_attempts WHERE game_id=? AND ((user_name IS NOT NULL AND "
             "LOWER(user_name)=(SELECT "
             "name_key FROM accounts WHERE id=?)) OR anon_id=(SELECT anon_id FROM accounts WHERE id=?))")
            .bind(1, player.gameId)
            .bind(2, found.id)
            .bind(3, found.id)
            .run();
        // Must come before the sessions are deleted, since only they link these requests to the
        // account.
        removed(
            "DELETE FROM handled_requests WHERE session_id IN (SELECT id FROM sessions WHERE account_id=?)");
        w.records = removed("DELETE FROM events WHERE account_id=?");
        w.scores = removed("DELETE FROM scores WHERE account_id=?");
        removed("DELETE FROM game_data WHERE account_id=?");
        // Answers hang on survey instances, so they are deleted while the instances still name the
        // account.
        w.answers = removed(
            "DELETE FROM survey_answers WHERE instance_id IN (SELECT id FROM survey_instances WHERE "
            "account_id=?)");
        removed("DELETE FROM survey_instances WHERE account_id=?");
        w.sessions = removed("DELETE FROM sessions WHERE account_id=?");
        removed("DELETE FROM accounts WHERE id=?");
        db.announce(c, RowChange::account(found.id));
        audit(c, "withdraw-player",
              "account " + std::to_string(found.id) + " of game " + std::to_string(player.gameId) +
                  " withdrawn: " + std::to_string(w.records) + " records, " + std::to_string(w.scores) +
                  " scores, " + std::to_string(w.answers) + " survey answers, " + std::to_string(w.sessions) +
                  " sessions deleted");
        return w;
    });
}

std::vector<GameStatus> studyStatus(Store& db, std::optional<std::int64_t> gameId) {
    const std::int64_t now = nowMicros();
    // Integer division drops the part of the day gone by: 1700000000 / 86400 is 19675, and times
    // 86400 that gives 1699920000, the last 00:00 UTC. This is in seconds for started_at, while
    // now is in microseconds for received_at.
    const std::int64_t midnight = nowSeconds() / 86400 * 86400;
    return db.read([&](Connection& c) {
        auto& q = c.query("SELECT id, name FROM games WHERE ?=0 OR id=? ORDER BY id");
        // Without a game the first parameter is 0, which makes the condition true for every row.
        // With game 7 the values are 1 and 7, so only that row matches.
        q.bind(1, gameId ? 1 : 0).bind(2, gameId.value_or(-1));
        std::vector<GameStatus> games;
        while (q.step()) {
            GameStatus g;
            g.gameId = q.integer(0);
            g.name = q.text(1);
            games.push_back(std::move(g));
        }
        // The list of games is complete and its query reset before the counts run on the same
        // connection.
        q.reset();
        if (gameId && games.empty())
            throw std::invalid_argument("there is no game " + std::to_string(*gameId));
        for (GameStatus& g : games) {
            g.registered =
                single(c, "SELECT COUNT(*) FROM accounts WHERE game_id=? AND kind='registered'", {g.gameId});
            g.anonymous =
                single(c, "SELECT COUNT(*) FROM accounts WHERE game_id=? AND kind='anonymous'", {g.gameId});
            // Counts both kinds, so a disabled player is also in registered or anonymous.
            g.disabled = single(
                c, "SELECT COUNT(*) FROM accounts WHERE game_id=? AND disabled_at IS NOT NULL", {g.gameId});
            g.sessionsToday = single(c,
                                     "SELECT COUNT(*) FROM sessions s JOIN accounts a ON a.id=s.account_id "
                                     "WHERE a.game_id=? AND s.started_at>=?",
                                     {g.gameId, midnight});
            g.recordsLastMinute = single(c, "SELECT COUNT(*) FROM events WHERE game_id=? AND received_at>=?",
                                         {g.gameId, now - 60'000'000});
            g.recordsLastHour = single(c, "SELECT COUNT(*) FROM events WHERE game_id=? AND received_at>=?",
                                       {g.gameId, now - 3'600'000'000});
            g.records = single(c, "SELECT COUNT(*) FROM events WHERE game_id=?", {g.gameId});
            // With no records MAX gives NULL, which single would turn into 0, a time in 1970;
            // lastRecordAt stays unset instead.
            if (g.records)
                g.lastRecordAt = single(c, "SELECT MAX(received_at) FROM events WHERE game_id=?", {g.gameId});
        }
        return games;
    });
}

std::vector<std::pair<std::int64_t, std::string>> auditLines(Store& db) {
    return db.read([](Connection& c) {
        // Ordered by id, not by time, so lines with equal times keep a fixed order.
        auto& q = c.query("SELECT at, action || ': ' || detail FROM audit_log ORDER BY id");
        std::vector<std::pair<std::int64_t, std::string>> lines;
        while (q.step())
            lines.emplace_back(q.integer(0), q.text(1));
        return lines;
    });
}

}  // namespace nimbrel::server
