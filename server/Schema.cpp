#include "server/Schema.h"

#include <string>
#include <string_view>

namespace nimbrel::server {
namespace {

constexpr int kApplicationId = 0x4E4D4252;  // marks a file as ours
constexpr int kSchemaVersion = 4;

constexpr const char* kSchema = R"sql(
CREATE TABLE games (
    id {id},
    name TEXT NOT NULL DEFAULT '',
    game_key TEXT NOT NULL,
    lumora_enabled BIGINT NOT NULL DEFAULT 1,
    logging_enabled BIGINT NOT NULL DEFAULT 1,
    anon_logging_enabled BIGINT NOT NULL DEFAULT 0,
    show_offline_warning BIGINT NOT NULL DEFAULT 0,
    open_enrollment BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL
);
CREATE TABLE accounts (
    id {id},
    game_id BIGINT NOT NULL REFERENCES games(id),
    kind TEXT NOT NULL CHECK (kind IN ('registered', 'anonymous')),
    user_name TEXT,
    name_key TEXT,
    anon_id BIGINT,
    password_hash TEXT,
    code_hash TEXT,
    universal_id TEXT NOT NULL UNIQUE,
    in_class BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL,
    disabled_at BIGINT,
    UNIQUE (game_id, name_key),
    UNIQUE (game_id, anon_id)
);
CREATE TABLE sessions (
    id {id},
    account_id BIGINT NOT NULL REFERENCES accounts(id),
    key_hash TEXT NOT NULL UNIQUE,
    state TEXT NOT NULL CHECK (state IN ('live', 'superseded', 'ended')),
    started_at BIGINT NOT NULL,
    last_seen_at BIGINT NOT NULL,
    platform TEXT,
    continues_session BIGINT
);
CREATE INDEX sessions_by_account ON sessions(account_id, state);
CREATE TABLE login_attempts (
    id {id},
    game_id BIGINT NOT NULL,
    user_name TEXT,
    anon_id BIGINT,
    address TEXT NOT NULL,
    outcome TEXT NOT NULL,
    at BIGINT NOT NULL
);
CREATE TABLE events (
    id {id},
    game_id BIGINT NOT NULL,
    account_id BIGINT NOT NULL REFERENCES accounts(id),
    session_id BIGINT NOT NULL REFERENCES sessions(id),
    received_at BIGINT NOT NULL,
    timestamp DOUBLE PRECISION NOT NULL,
    level_time DOUBLE PRECISION NOT NULL,
    level BIGINT NOT NULL,
    event_id BIGINT NOT NULL,
    actor TEXT,
    position_x DOUBLE PRECISION,
    position_y DOUBLE PRECISION,
    position_z DOUBLE PRECISION,
    record TEXT,
    sub_events TEXT,
    request_hash TEXT
);
CREATE TABLE scores (
    game_id BIGINT NOT NULL,
    account_id BIGINT NOT NULL REFERENCES accounts(id),
    tag TEXT NOT NULL,
    score DOUBLE PRECISION NOT NULL,
    achieved_at BIGINT NOT NULL,
    session_id BIGINT NOT NULL,
    request_hash TEXT,
    PRIMARY KEY (game_id, account_id, tag)
);
CREATE INDEX scores_ranked ON scores(game_id, tag, score DESC, achieved_at, account_id);
CREATE TABLE game_data (
    account_id BIGINT NOT NULL REFERENCES accounts(id),
    name TEXT NOT NULL,
    value TEXT NOT NULL,
    updated_at BIGINT NOT NULL,
    PRIMARY KEY (account_id, name)
);
CREATE TABLE surveys (
    id {id},
    game_id BIGINT NOT NULL REFERENCES games(id),
    tag TEXT NOT NULL,
    questions_xml TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE INDEX surveys_by_tag ON surveys(game_id, tag);
CREATE TABLE survey_questions (
    survey_id BIGINT NOT NULL REFERENCES surveys(id),
    question_id TEXT NOT NULL,
    type TEXT NOT NULL,
    PRIMARY KEY (survey_id, question_id)
);
CREATE TABLE survey_instances (
    id {id},
    survey_id BIGINT NOT NULL REFERENCES surveys(id),
    account_id BIGINT NOT NULL REFERENCES accounts(id),
    session_id BIGINT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE survey_answers (
    id {id},
    instance_id BIGINT NOT NULL REFERENCES survey_instances(id),
    question_id TEXT NOT NULL,
    answer TEXT NOT NULL,
    skip BIGINT NOT NULL,
    answered_at BIGINT NOT NULL,
    request_hash TEXT
);
CREATE TABLE handled_requests (
    game_id BIGINT NOT NULL,
    session_id BIGINT NOT NULL,
    data_hash TEXT NOT NULL,
    http_code BIGINT NOT NULL,
    result_xml TEXT,
    handled_at BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (game_id, session_id, data_hash)
) {without_rowid};
{hash_index}
{audit_log}
{login_throttle}
{console}
)sql";

// The audit trail of participant management (who was disabled, reset or withdrawn, by account).
constexpr const char* kAuditLog = R"sql(
CREATE TABLE audit_log (
    id {id},
    at BIGINT NOT NULL,
    action TEXT NOT NULL,
    detail TEXT NOT NULL
);
)sql";

// The study console: its administrators (argon2id password hashes) and their sessions, kept by
// the SHA-256 of the cookie's token only.
constexpr const char* kConsole = R"sql(
CREATE TABLE admins (
    id {id},
    name TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE console_sessions (
    token_hash TEXT PRIMARY KEY,
    admin_id BIGINT NOT NULL REFERENCES admins(id),
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE INDEX console_sessions_by_expiry ON console_sessions(expires_at);
)sql";

// Login throttling, shared by every server process on the database. login_throttle holds each
// key's failures in a row and the time (ms) before which it is not checked again; login_marks
// holds one row for each counted attempt of the last hour.
constexpr const char* kLoginThrottle = R"sql(
CREATE TABLE login_throttle (
    scope TEXT NOT NULL,
    key TEXT NOT NULL,
    failures BIGINT NOT NULL,
    not_before BIGINT NOT NULL,
    seen_at BIGINT NOT NULL,
    PRIMARY KEY (scope, key)
);
CREATE TABLE login_marks (
    id {id},
    scope TEXT NOT NULL,
    key TEXT NOT NULL,
    at BIGINT NOT NULL
);
CREATE INDEX login_marks_by_key ON login_marks(scope, key, at);
CREATE INDEX login_marks_by_time ON login_marks(at);
)sql";

// On PostgreSQL a resent request is found by its hash alone, in one seek whatever the number of
// requests or sessions before it (the key's prefix made its cached plan walk every request of the
// game). SQLite seeks the key session by session and needs no index.
constexpr const char* kHashIndex = "CREATE INDEX handled_requests_by_hash ON handled_requests(data_hash);";

// What turns a version-1 database into the current one.
constexpr const char* kFromVersion1 = R"sql(
{hash_index}
ALTER TABLE accounts ADD COLUMN disabled_at BIGINT;
{audit_log}
ALTER TABLE events ADD COLUMN request_hash TEXT;
ALTER TABLE handled_requests ADD COLUMN handled_at BIGINT NOT NULL DEFAULT 0;
UPDATE handled_requests SET handled_at=COALESCE((SELECT last_seen_at FROM sessions WHERE sessions.id=handled_requests.session_id), 0);
{login_throttle}
)sql";

// Version 2 to 3: best scores and survey answers keep the hash of the request that stored them.
constexpr const char* kFromVersion2 = R"sql(
ALTER TABLE scores ADD COLUMN request_hash TEXT;
ALTER TABLE survey_answers ADD COLUMN request_hash TEXT;
)sql";

// Each upgrade step: the version it starts from and what it runs; the last one ends at
// kSchemaVersion.
struct Upgrade {
    std::int64_t from;
    const char* sql;
};
// Version 3 to 4: the study console's administrators and sessions.
constexpr const char* kFromVersion3 = "{console}";

constexpr Upgrade kUpgrades[] = {{1, kFromVersion1}, {2, kFromVersion2}, {3, kFromVersion3}};

// The one description above, in an engine's own words: SQLite's rowid keys and key-only tables,
// and sequence-backed keys elsewhere.
std::string inDialect(std::string sql, Dialect dialect) {
    const bool sqlite = dialect == Dialect::Sqlite;
    const auto put = [&](std::string_view name, std::string_view text) {
        for (auto at = sql.find(name); at != std::string::npos; at = sql.find(name, at + text.size()))
            sql.replace(at, name.size(), text);
    };
    put("{login_throttle}", kLoginThrottle);
    put("{audit_log}", kAuditLog);
    put("{console}", kConsole);
    put("{hash_index}", sqlite ? "" : kHashIndex);
    put("{id}", sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY");
    put("{without_rowid}", sqlite ? "WITHOUT ROWID" : "");
    return sql;
}

std::int64_t single(Connection& c, const std::string& sql) {
    auto& q = c.query(sql);
    const auto value = q.step() ? q.integer(0) : 0;
    q.reset();
    return value;
}

// Runs body in one write transaction (SQLite takes its write lock at once), rolled back if it throws.
template <class Body>
void inTransaction(Connection& c, Dialect dialect, Body body) {
    c.exec(dialect == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
    try {
        body();
        c.resetAll();
        c.exec("COMMIT");
    } catch (...) {
        c.resetAll();
        c.exec("ROLLBACK");
        throw;
    }
}

}  // namespace

bool isEmptyDatabase(Connection& c) {
    return single(c,
                  "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema=current_schema() "
                  "AND table_name IN ('nimbrel_schema', 'games', 'accounts', 'sessions')") == 0;
}

void createSchema(Connection& c, Dialect dialect) {
    inTransaction(c, dialect, [&] {
        c.exec(inDialect(kSchema, dialect));
        if (dialect == Dialect::Sqlite) {
            c.exec("PRAGMA application_id=" + std::to_string(kApplicationId));
            c.exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
        } else {
            c.exec("CREATE TABLE nimbrel_schema (application BIGINT NOT NULL, version BIGINT NOT NULL)");
            c.query("INSERT INTO nimbrel_schema(application, version) VALUES(?,?)")
                .bind(1, kApplicationId)
                .bind(2, kSchemaVersion)
                .run();
        }
    });
}

namespace {

struct Marks {
    std::int64_t application = 0;
    std::int64_t version = 0;
};

Marks marksOf(Connection& c, Dialect dialect) {
    if (dialect == Dialect::Sqlite)
        return {single(c, "PRAGMA application_id"), single(c, "PRAGMA user_version")};
    if (single(c,
               "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema=current_schema() "
               "AND table_name='nimbrel_schema'") == 0)
        return {};
    return {single(c, "SELECT MAX(application) FROM nimbrel_schema"),
            single(c, "SELECT MAX(version) FROM nimbrel_schema")};
}

}  // namespace

void openSchema(Connection& c, Dialect dialect) {
    auto marks = marksOf(c, dialect);
    if (marks.application != kApplicationId) throw StoreError("it is not a research-server database");
    if (marks.version >= 1 && marks.version < kSchemaVersion) {
        // Brought up to date in one transaction; on PostgreSQL the lock on nimbrel_schema makes a
        // second process wait, and it then finds the work done.
        inTransaction(c, dialect, [&] {
            if (dialect == Dialect::Postgres) c.exec("LOCK TABLE nimbrel_schema IN EXCLUSIVE MODE");
            const auto from = marksOf(c, dialect).version;
            for (const auto& step : kUpgrades)
                if (step.from >= from) c.exec(inDialect(step.sql, dialect));
            if (from < kSchemaVersion) {
                if (dialect == Dialect::Sqlite)
                    c.exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
                else
                    c.query("UPDATE nimbrel_schema SET version=?").bind(1, kSchemaVersion).run();
            }
        });
        marks = marksOf(c, dialect);
    }
    if (marks.version != kSchemaVersion)
        throw StoreError("its schema version " + std::to_string(marks.version) +
                         " is not the supported version " + std::to_string(kSchemaVersion));
}

}  // namespace nimbrel::server
