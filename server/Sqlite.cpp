/*
 * Turns failed opens, prepares, binds and steps of the SQLite C API into StoreError. A caller asks
 * the connection for a statement by its SQL text, binds values, then steps it and reads the
 * columns of each row. The connection keeps every compiled statement for the next request with the
 * same text.
 */
#include "server/Sqlite.h"

namespace nimbrel::server {
namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw StoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Statement& SqliteStatement::bindInteger(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement& SqliteStatement::bindReal(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement& SqliteStatement::bindText(int index, std::string_view value) {
    if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement& SqliteStatement::bindNothing(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Copied before the reset, because the buffer behind sqlite3_errmsg may change with the next
    // SQLite call.
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    throw StoreError("statement failed: " + message);
}

std::string SqliteStatement::text(int column) const {
    // Must come before the byte count, since this call may convert the value to UTF-8. SQL NULL
    // gives a null pointer and ends as an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps the bound values; without this, a parameter left unbound in the next use
    // would still carry the old one.
    sqlite3_clear_bindings(stmt_);
}

SqliteConnection::SqliteConnection(const std::string& path, bool create, bool readOnly) {
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create && !readOnly) flags |= SQLITE_OPEN_CREATE;
    flags |= SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        // Even a failed open can leave a handle to close, and the destructor does not run when the
        // constructor throws.
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot open database " + path + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 10000);
}

SqliteConnection::~SqliteConnection() {
    // The statements must be finalized first: sqlite3_close refuses with SQLITE_BUSY while one is
    // left.
    cache_.clear();
    sqlite3_close(db_);
}

void SqliteConnection::exec(std::string_view sql) {
    char* error = nullptr;
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw StoreError(message);
    }
}

void SqliteConnection::resetAll() {
    for (auto& [sql, stmt] : cache_)
        stmt->reset();
}

Statement& SqliteConnection::query(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &stmt, nullptr) != SQLITE_OK)
            fail(db_, "prepare");
        it = cache_.emplace(sql, std::make_unique<SqliteStatement>(db_, stmt)).first;
    }
    // The caller gets the shared cached object, so asking for the same text again ends a run still
    // in progress and clears its bindings.
    it->second->reset();
    return *it->second;
}

}  // namespace nimbrel::server
