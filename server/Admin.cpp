/*
 * Checks administrative input and applies it to the store. Each changing operation first tests
 * what needs no database, then enters one db.write callback that checks the game's existence and
 * makes the change, so both use the same connection. Bad input leaves by exception, including from
 * inside the callback. Changes to a game row are announced after the last update, for servers that
 * hold the row in memory. tableSizes only reads, and reports on a fixed list of tables.
 */
#include "server/Admin.h"

#include <cctype>
#include <stdexcept>

#include "proto/Cipher.h"
#include "server/PasswordHasher.h"
#include "server/Survey.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

// The id arrives as 64 bits, so a value beyond the 32-bit range is still intact here and gets
// refused instead of wrapping round to another game's id.
void checkGameId(std::int64_t id) {
    if (id < 0 || id > INT32_MAX)
        throw std::invalid_argument("a game id is a whole number from 0 to 2147483647");
}

bool gameExists(Connection& c, std::int64_t id) {
    auto& q = c.query("SELECT 1 FROM games WHERE id=?");
    q.bind(1, id);
    const bool found = q.step();
    // The answer is taken before the reset, which ends the query so the statement isn't left
    // standing on its row.
    q.reset();
    return found;
}

// Each flag has three states: true, false and unset. Only set ones are written, so passing just
// loggingEnabled = false runs a single UPDATE and leaves the other four columns alone. The row
// must already exist, since an UPDATE that matches nothing passes silently.
void applyFlags(Connection& c, std::int64_t id, const GameFlags& flags) {
    const std::pair<const char*, std::optional<bool>> columns[] = {
        {"lumora_enabled", flags.lumoraEnabled},
        {"logging_enabled", flags.loggingEnabled},
        {"anon_logging_enabled", flags.anonLoggingEnabled},
        {"show_offline_warning", flags.showOfflineWarning},
        {"open_enrollment", flags.openEnrollment},
    };
    for (const auto& [column, value] : columns) {
        if (!value) continue;
        // Column names come from the table above, never from input.
        c.query(std::string("UPDATE games SET ") + column + "=? WHERE id=?")
            .bind(1, *value ? 1 : 0)
            .bind(2, id)
            .run();
    }
}

}  // namespace

void addGame(Store& db, std::int64_t id, const std::string& key, const std::string& name,
             const GameFlags& flags, bool replace) {
    checkGameId(id);
    // size() counts bytes, so a character outside ASCII takes up more than one of the 32.
    if (key.size() != proto::Cipher::kKeySize)
        throw std::invalid_argument("a game key must be 32 characters long");
    if (!isCleanUtf8(key) || !isCleanUtf8(name) || name.size() > 200)
        throw std::invalid_argument("the game key or name is not readable text");
    db.write([&](Connection& c) {
        if (gameExists(c, id)) {
            // Without `replace`, an id typed by mistake cannot overwrite the key of an existing
            // game.
            if (!replace) throw std::invalid_argument("game " + std::to_string(id) + " already exists");
            c.query("UPDATE games SET game_key=? WHERE id=?").bind(1, key).bind(2, id).run();
            // On update an empty name means "keep the stored one"; a new game is inserted with the
            // name as given, empty or not.
            if (!name.empty()) c.query("UPDATE games SET name=? WHERE id=?").bind(1, name).bind(2, id).run();
        } else {
            // The flag columns are not named here, so a new row gets the table's defaults for
            // them.
            c.query("INSERT INTO games(id, name, game_key, created_at) VALUES(?,?,?,?)")
                .bind(1, id)
                .bind(2, name)
                .bind(3, key)
                .bind(4, nowSeconds())
                .run();
        }
        // Comes after the insert, because the flag updates need the row to be there.
        applyFlags(c, id, flags);
        // Running servers drop the game row they remember.
        db.announce(c, RowChange::game(id));
    });
}

void setGameStatus(Store& db, std::int64_t id, const GameFlags& flags) {
    checkGameId(id);
    db.write([&](Connection& c) {
        // Without this test an unknown id would look like success, as the updates would simply
        // match no row.
        if (!gameExists(c, id)) throw std::invalid_argument("there is no game " + std::to_string(id));
        applyFlags(c, id, flags);
        // Running servers drop the game row they remember.
        db.announce(c, RowChange::game(id));
    });
}

void addUser(Store& db, const Settings& settings, std::int64_t gameId, const std::string& name,
             const std::string& password, const std::optional<std::string>& userCode) {
    // The limit is 64 bytes of UTF-8, which can be fewer than 64 characters.
    if (name.empty() || name.size() > 64 || !isCleanUtf8(name))
        throw std::invalid_argument("a user name is 1 to 64 characters of readable text");
    if (password.empty() || password.size() > 1024)
        throw std::invalid_argument("the password must not be empty");
    if (userCode && (userCode->empty() || userCode->size() > 256))
        throw std::invalid_argument("a user code is 1 to 256 characters");
    // Names are compared by this key, not by their spelling, so two names that yield the same key
    // cannot both exist in one game.
    const std::string key = nameKeyOf(name);
    PasswordHasher hasher(settings.hashOps, settings.hashMemory, 1);
    // Password hashing is slow on purpose, so both hashes are finished before db.write begins and
    // the callback has only quick statements to run.
    const std::string passwordHash = hasher.hash(password);
    // A missing code stays nullopt; it is not turned into the hash of an empty text.
    const std::optional<std::string> codeHash =
        userCode ? std::optional(hasher.hash(*userCode)) : std::nullopt;
    db.write([&](Connection& c) {
        if (!gameExists(c, gameId)) throw std::invalid_argument("there is no game " + std::to_string(gameId));
        auto& q = c.query("SELECT 1 FROM accounts WHERE game_id=? AND name_key=?");
        q.bind(1, gameId).bind(2, key);
        const bool taken = q.step();
        // Reset before the throw below, so the statement is finished on both paths.
        q.reset();
        if (taken) throw std::invalid_argument("the user name " + name + " is already taken in this game");
        // The universal id is made from 16 fresh random bytes for each account and does not depend
        // on the name or the game.
        c.query(
             "INSERT INTO accounts(game_id, kind, user_name, name_key, password_hash, code_hash, "
             "universal_id, "
             "created_at) VALUES(?,'registered',?,?,?,?,?,?)")
            .bind(1, gameId)
            .bind(2, name)
            .bind(3, key)
            .bind(4, passwordHash)
            .bind(5, codeHash)
            .bind(6, toHex(proto::randomBytes(16)))
            .bind(7, nowSeconds())
            .run();
    });
}

std::int64_t addSurvey(Store& db, std::int64_t gameId, const std::string& xml,
                       const std::string& tagOverride) {
    // Parsed before the write begins, so a definition that parseSurvey rejects with an exception
    // never reaches the database.
    const SurveyDefinition def = parseSurvey(xml, tagOverride);
    return db.write([&](Connection& c) {
        if (!gameExists(c, gameId)) throw std::invalid_argument("there is no game " + std::to_string(gameId));
        auto& insert = c.query(
            "INSERT INTO surveys(game_id, tag, questions_xml, created_at) VALUES(?,?,?,?) RETURNING id");
        insert.bind(1, gameId).bind(2, def.tag).bind(3, def.questionsXml).bind(4, nowSeconds());
        // RETURNING makes the insert yield a row, so it is stepped like a query. The new id must
        // be read before the reset.
        if (!insert.step()) throw StoreError("the survey was not stored");
        const auto id = insert.integer(0);
        insert.reset();
        // One row per question, tied to the new survey's id. The analysis export joins these rows
        // to give answers their question type.
        for (const auto& q : def.questions)
            c.query("INSERT INTO survey_questions(survey_id, question_id, type) VALUES(?,?,?)")
                .bind(1, id)
                .bind(2, q.id)
                .bind(3, q.type)
                .run();
        return id;
    });
}

std::vector<TableSize> tableSizes(Store& db, bool postgres) {
    // Table names come from this list, never from input.
    static const char* const kTables[] = {"games",          "accounts",         "sessions",
                                          "login_attempts", "login_throttle",   "login_marks",
                                          "events",         "scores",           "game_data",
                                          "surveys",        "survey_questions", "survey_instances",
                                          "survey_answers", "handled_requests", "audit_log",
                                          "admins",         "console_sessions"};
    return db.read([&](Connection& c) {
        std::vector<TableSize> sizes;
        for (const char* table : kTables) {
            // Starts with bytes at -1, which remains the answer if the size query below fails.
            TableSize size{table};
            // A table name cannot be a bound parameter, so it has to be put into the SQL text.
            auto& count = c.query(std::string("SELECT COUNT(*) FROM ") + table);
            if (count.step()) size.rows = count.integer(0);
            count.reset();
            // PostgreSQL's function already includes indexes. For SQLite, the page sizes of the
            // table and of each index belonging to it are added up, and COALESCE turns a sum over
            // no pages into 0.
            const std::string bytesSql =
                postgres
                    ? std::string("SELECT pg_total_relation_size('") + table + "')"
                    : std::string("SELECT COALESCE(SUM(pgsize), 0) FROM dbstat WHERE name='") + table +
                          "' OR name IN (SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='" +
                          table + "')";
            // Only the size query is covered, so its failure keeps the row count and the loop goes
            // on with the next table.
            try {
                auto& bytes = c.query(bytesSql);
                if (bytes.step()) size.bytes = bytes.integer(0);
                bytes.reset();
            } catch (const StoreError&) {
                // this SQLite has no dbstat table: rows only
            }
            sizes.push_back(size);
        }
        return sizes;
    });
}

}  // namespace nimbrel::server
