#include "server/Call.h"

#include "proto/Envelope.h"
#include "server/Text.h"

namespace nimbrel::server {

ResultXml& ResultXml::add(const char* name, const std::string& text) {
    root_.append_child(name).text().set(text.c_str());
    return *this;
}

std::string ResultXml::str() const {
    return proto::xmlToString(doc_);
}

void addStatusFlags(ResultXml& result, const Game& game) {
    result.flag("IsLumoraEnabled", game.lumoraEnabled)
        .flag("IsGameLoggingEnabled", game.loggingEnabled)
        .flag("IsAnonymousLoggingEnabled", game.anonLoggingEnabled)
        .flag("ShowOfflineWarning", game.showOfflineWarning);
}

std::optional<Answer> findHandled(Connection& c, const Call& call) {
    if (!call.session) return std::nullopt;
    // Under any session of the same account: a game resends a record it could not confirm
    // under the player's next login, with the same encrypted Data (a fresh random IV makes
    // every other request's Data different). SQLite walks the account's few sessions and seeks
    // each one's key (CROSS JOIN fixes that order); PostgreSQL, whose cached plan would rather
    // walk every request of the game by the key's prefix, seeks the hash in an index of its own,
    // which SQLite is spared (one more page to write per record).
    auto& q = c.dialect() == Dialect::Sqlite
                  ? c.query(
                        "SELECT h.http_code, h.result_xml FROM sessions s CROSS JOIN handled_requests h "
                        "WHERE s.account_id=? AND h.game_id=? AND h.data_hash=? AND h.session_id=s.id")
                  : c.query(
                        "SELECT h.http_code, h.result_xml FROM handled_requests h JOIN sessions s "
                        "ON s.id=h.session_id WHERE s.account_id=? AND +h.game_id=? AND h.data_hash=?");
    q.bind(1, call.session->accountId).bind(2, call.game.id).bind(3, call.dataHash);
    if (!q.step()) return std::nullopt;
    Answer a{static_cast<int>(q.integer(0)), q.optionalText(1), std::nullopt};
    q.reset();
    return a;
}

namespace {

// The game row still holds what the call was checked against.
constexpr const char* kGameAsRemembered =
    "SELECT 1 FROM games WHERE id=? AND game_key=? AND (lumora_enabled<>0)=(?<>0) AND "
    "(logging_enabled<>0)=(?<>0) AND (anon_logging_enabled<>0)=(?<>0) AND (show_offline_warning<>0)=(?<>0) "
    "AND (open_enrollment<>0)=(?<>0)";

Statement& bindGame(Statement& q, int first, const Game& game) {
    return q.bind(first, game.id)
        .bind(first + 1, game.key)
        .bind(first + 2, game.lumoraEnabled ? 1 : 0)
        .bind(first + 3, game.loggingEnabled ? 1 : 0)
        .bind(first + 4, game.anonLoggingEnabled ? 1 : 0)
        .bind(first + 5, game.showOfflineWarning ? 1 : 0)
        .bind(first + 6, game.openEnrollment ? 1 : 0);
}

bool gameAsRemembered(Connection& c, const Game& game) {
    auto& q = c.query(kGameAsRemembered);
    bindGame(q, 1, game);
    const bool same = q.step();
    q.reset();
    return same;
}

// Touches the session if it is live, not idle, and the game is as remembered: one statement, so a
// call made from remembered rows costs no read of its own.
bool touchRemembered(Connection& c, const Call& call, std::int64_t now, std::int64_t idleCutoff) {
    static const std::string sql = std::string(
                                       "UPDATE sessions SET last_seen_at=? WHERE id=? AND state='live' AND "
                                       "last_seen_at>=? AND EXISTS(") +
                                   kGameAsRemembered + ")";
    auto& touch = c.query(sql);
    touch.bind(1, now).bind(2, call.session->id).bind(3, idleCutoff);
    bindGame(touch, 4, call.game).run();
    return c.changes() != 0;
}

}  // namespace

namespace {

Answer onceIn(Connection& c, Services& services, const Call& call,
              const std::function<Answer(Connection&)>& job) {
    if (auto earlier = findHandled(c, call)) {
        if (call.rowsFromCache && !gameAsRemembered(c, call.game)) throw StaleRows();
        return *earlier;
    }
    const std::int64_t now = nowSeconds();
    if (call.rowsFromCache) {
        if (!touchRemembered(c, call, now, now - services.settings.sessionIdleTimeout.count()))
            throw StaleRows();
    } else {
        auto& touch = c.query("UPDATE sessions SET last_seen_at=? WHERE id=? AND state='live'");
        touch.bind(1, now).bind(2, call.session->id).run();
        if (c.changes() == 0)
            return Answer::fail(403,
                                "You have been logged out because this account logged in on another device.");
    }
    if (call.touchedAt) *call.touchedAt = now;
    Answer answer = job(c);
    if (answer.httpCode == 200) {
        auto& remember = c.query(
            "INSERT INTO handled_requests(game_id, session_id, data_hash, http_code, result_xml, "
            "handled_at) VALUES(?,?,?,?,?,?)");
        remember.bind(1, call.game.id)
            .bind(2, call.session->id)
            .bind(3, call.dataHash)
            .bind(4, answer.httpCode)
            .bind(5, answer.result)
            .bind(6, now)
            .run();
    }
    return answer;
}

// What once() needs of a call after the request's own objects are gone.
struct OwnedCall {
    explicit OwnedCall(const Call& c)
        : game(c.game), call{c.name,    c.method,        game,       params, c.session, c.dataHash,
                             c.address, c.rowsFromCache, c.touchedAt} {}
    OwnedCall(const OwnedCall&) = delete;
    OwnedCall& operator=(const OwnedCall&) = delete;

    const Game game;
    const nlohmann::json params;  // the job has taken what it needs of them
    const Call call;
};

}  // namespace

namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? "" : ", ") + parts[i];
    return out;
}

// What onceIn() does for a RowInsert from remembered rows, in one statement: the earlier answer,
// if any; else the touch of the session (live, not idle, its game as remembered) and, when it
// touched, the row and the remembered answer. It gives whether it touched, whether the game is as
// remembered, and the earlier answer's code and result. Parameters: 1 the account, 2-8 the game
// (bindGame), 9 the Data hash, 10 now, 11 the session, 12 the idle cutoff, 13... the row.
constexpr int kFirstRowParameter = 13;

std::string oneStatementFor(const std::string& table, const std::vector<std::string>& columns) {
    std::string values;
    for (std::size_t i = 0; i < columns.size(); ++i)
        values += (i == 0 ? "?" : ", ?") + std::to_string(kFirstRowParameter + static_cast<int>(i));
    return "WITH earlier AS (SELECT h.http_code, h.result_xml FROM handled_requests h JOIN sessions s "
           "ON s.id=h.session_id WHERE s.account_id=?1 AND +h.game_id=?2 AND h.data_hash=?9 LIMIT 1), "
           "same_game AS (SELECT 1 FROM games WHERE id=?2 AND game_key=?3 AND (lumora_enabled<>0)=(?4<>0) "
           "AND (logging_enabled<>0)=(?5<>0) AND (anon_logging_enabled<>0)=(?6<>0) AND "
           "(show_offline_warning<>0)=(?7<>0) AND (open_enrollment<>0)=(?8<>0)), "
           "touched AS (UPDATE sessions SET last_seen_at=?10 WHERE id=?11 AND state='live' AND "
           "last_seen_at>=?12 AND EXISTS(SELECT 1 FROM same_game) AND NOT EXISTS(SELECT 1 FROM earlier) "
           "RETURNING id), "
           "stored AS (INSERT INTO " +
           table + "(" + joined(columns) + ") SELECT " + values +
           " FROM touched), "
           "remembered AS (INSERT INTO handled_requests(game_id, session_id, data_hash, http_code, "
           "result_xml, handled_at) SELECT ?2, id, ?9, 200, NULL, ?10 FROM touched) "
           "SELECT (SELECT count(*) FROM touched), (SELECT count(*) FROM same_game), e.http_code, "
           "e.result_xml FROM (SELECT 1) AS one LEFT JOIN earlier e ON true";
}

std::string insertFor(const std::string& table, const std::vector<std::string>& columns) {
    std::string sql = "INSERT INTO " + table + "(" + joined(columns) + ") VALUES(";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += i == 0 ? "?" : ",?";
    return sql + ")";
}

// The answer from what that statement gave.
Answer fromOneStatement(const TextRows& out, const Call& call, std::int64_t now) {
    if (!out.ready || out.rows.size() != 1 || out.rows[0].size() != 4)
        throw StoreError("the record's statement gave no answer");
    const auto& r = out.rows[0];
    const bool touched = r[0] && *r[0] != "0";
    const bool sameGame = r[1] && *r[1] != "0";
    if (r[2]) {
        if (!sameGame) throw StaleRows();
        return Answer{std::stoi(*r[2]), r[3], std::nullopt};
    }
    if (!touched) throw StaleRows();
    if (call.touchedAt) *call.touchedAt = now;
    return Answer::done();
}

}  // namespace

RowSql::RowSql(const std::string& table, const std::vector<std::string>& columns)
    : insert(insertFor(table, columns)), oneStatement(oneStatementFor(table, columns)) {}

Answer onceInsert(Services& services, const Call& call, RowInsert row) {
    auto shared = std::make_shared<const RowInsert>(std::move(row));
    const std::function<Answer(Connection&)> job = [shared](Connection& c) {
        auto& q = c.query(shared->sql.insert);
        shared->bind(q, 1);
        q.run();
        return Answer::done();
    };
    if (call.deferTo || !call.rowsFromCache) return once(services, call, job);

    // The write runs onceIn() itself where the one statement does not serve; otherwise it leaves
    // the statement's rows, which are there once it has committed.
    std::optional<Answer> answer;
    std::int64_t now = 0;
    const auto out = services.db.write([&](Connection& c) -> std::shared_ptr<const TextRows> {
        answer.reset();
        if (c.dialect() != Dialect::Postgres) {
            answer = onceIn(c, services, call, job);
            return nullptr;
        }
        now = nowSeconds();
        auto& q = c.query(shared->sql.oneStatement);
        q.bind(1, call.session->accountId);
        bindGame(q, 2, call.game)
            .bind(9, call.dataHash)
            .bind(10, now)
            .bind(11, call.session->id)
            .bind(12, now - services.settings.sessionIdleTimeout.count());
        shared->bind(q, kFirstRowParameter);
        return q.queue(4);
    });
    if (!out) return *answer;
    return fromOneStatement(*out, call, now);
}

Answer once(Services& services, const Call& call, const std::function<Answer(Connection&)>& job) {
    if (call.deferTo) {
        auto owned = std::make_shared<const OwnedCall>(call);
        call.deferTo->job = [&services, owned, job](Connection& c) {
            return onceIn(c, services, owned->call, job);
        };
        return Answer::done();
    }
    return services.db.write([&](Connection& c) { return onceIn(c, services, call, job); });
}

}  // namespace nimbrel::server
