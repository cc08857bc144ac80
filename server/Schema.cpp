#include "server/Schema.h"

#include <string>

namespace nimbrel::server {
namespace {

constexpr int kApplicationId = 0x4E4D4252;  // marks a file as ours
constexpr int kSchemaVersion = 1;

constexpr const char* kSchema = R"sql(
CREATE TABLE games (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL DEFAULT '',
    game_key TEXT NOT NULL,
    lumora_enabled INTEGER NOT NULL DEFAULT 1,
    logging_enabled INTEGER NOT NULL DEFAULT 1,
    anon_logging_enabled INTEGER NOT NULL DEFAULT 0,
    show_offline_warning INTEGER NOT NULL DEFAULT 0,
    open_enrollment INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL REFERENCES games(id),
    kind TEXT NOT NULL CHECK (kind IN ('registered', 'anonymous')),
    user_name TEXT,
    name_key TEXT,
    anon_id INTEGER,
    password_hash TEXT,
    code_hash TEXT,
    universal_id TEXT NOT NULL UNIQUE,
    in_class INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    UNIQUE (game_id, name_key),
    UNIQUE (game_id, anon_id)
);
CREATE TABLE sessions (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    key_hash TEXT NOT NULL UNIQUE,
    state TEXT NOT NULL CHECK (state IN ('live', 'superseded', 'ended')),
    started_at INTEGER NOT NULL,
    last_seen_at INTEGER NOT NULL,
    platform TEXT,
    continues_session INTEGER
);
CREATE INDEX sessions_by_account ON sessions(account_id, state);
CREATE TABLE login_attempts (
    id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL,
    user_name TEXT,
    anon_id INTEGER,
    address TEXT NOT NULL,
    outcome TEXT NOT NULL,
    at INTEGER NOT NULL
);
CREATE TABLE events (
    id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    session_id INTEGER NOT NULL REFERENCES sessions(id),
    received_at INTEGER NOT NULL,
    timestamp REAL NOT NULL,
    level_time REAL NOT NULL,
    level INTEGER NOT NULL,
    event_id INTEGER NOT NULL,
    actor TEXT,
    position_x REAL,
    position_y REAL,
    position_z REAL,
    record TEXT,
    sub_events TEXT
);
CREATE TABLE scores (
    game_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    tag TEXT NOT NULL,
    score REAL NOT NULL,
    achieved_at INTEGER NOT NULL,
    session_id INTEGER NOT NULL,
    PRIMARY KEY (game_id, account_id, tag)
);
CREATE INDEX scores_ranked ON scores(game_id, tag, score DESC, achieved_at, account_id);
CREATE TABLE game_data (
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    name TEXT NOT NULL,
    value TEXT NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (account_id, name)
);
CREATE TABLE surveys (
    id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL REFERENCES games(id),
    tag TEXT NOT NULL,
    questions_xml TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX surveys_by_tag ON surveys(game_id, tag);
CREATE TABLE survey_questions (
    survey_id INTEGER NOT NULL REFERENCES surveys(id),
    question_id TEXT NOT NULL,
    type TEXT NOT NULL,
    PRIMARY KEY (survey_id, question_id)
);
CREATE TABLE survey_instances (
    id INTEGER PRIMARY KEY,
    survey_id INTEGER NOT NULL REFERENCES surveys(id),
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    session_id INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE survey_answers (
    id INTEGER PRIMARY KEY,
    instance_id INTEGER NOT NULL REFERENCES survey_instances(id),
    question_id TEXT NOT NULL,
    answer TEXT NOT NULL,
    skip INTEGER NOT NULL,
    answered_at INTEGER NOT NULL
);
CREATE TABLE handled_requests (
    game_id INTEGER NOT NULL,
    session_id INTEGER NOT NULL,
    data_hash TEXT NOT NULL,
    http_code INTEGER NOT NULL,
    result_xml TEXT,
    PRIMARY KEY (game_id, session_id, data_hash)
) WITHOUT ROWID;
)sql";

}  // namespace

void createSchema(Connection& c) {
    c.exec("BEGIN IMMEDIATE");
    try {
        c.exec(kSchema);
        c.exec("PRAGMA application_id=" + std::to_string(kApplicationId));
        c.exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
        c.exec("COMMIT");
    } catch (...) {
        c.exec("ROLLBACK");
        throw;
    }
}

void checkSchema(Connection& c) {
    auto& app = c.query("PRAGMA application_id");
    const auto id = app.step() ? app.integer(0) : 0;
    app.reset();
    if (id != kApplicationId) throw StoreError("it is not a research-server database");
    auto& version = c.query("PRAGMA user_version");
    const auto v = version.step() ? version.integer(0) : 0;
    version.reset();
    if (v != kSchemaVersion)
        throw StoreError("its schema version " + std::to_string(v) + " is not the supported version " +
                         std::to_string(kSchemaVersion));
}

}  // namespace nimbrel::server
