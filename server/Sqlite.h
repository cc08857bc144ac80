/*
 * Implements the general Statement and Connection interfaces on SQLite handles. The connection
 * owns its handle and the statements; a statement owns its compiled query but only borrows the
 * connection's handle. A reference returned by query() is therefore valid no longer than the
 * connection.
 */
#pragma once
// The SQLite connection: one database file, its prepared statements cached by SQL text.

#include <sqlite3.h>

#include <map>
#include <memory>

#include "server/Connection.h"

namespace nimbrel::server {

class SqliteStatement final : public Statement {
  public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    bool step() override;
    // Tells NULL from the 0 that integer() and real() give for it. Ask before reading the column,
    // because after a type conversion the type SQLite reports is undefined.
    bool isNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::int64_t integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
    double real(int column) const override { return sqlite3_column_double(stmt_, column); }
    std::string text(int column) const override;
    void reset() override;

  protected:
    Statement& bindInteger(int index, std::int64_t value) override;
    Statement& bindReal(int index, double value) override;
    Statement& bindText(int index, std::string_view value) override;
    Statement& bindNothing(int index) override;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class SqliteConnection final : public Connection {
  public:
    // Opens a database file. With create false the file must already exist.
    SqliteConnection(const std::string& path, bool create, bool readOnly);
    ~SqliteConnection() override;

    void exec(std::string_view sql) override;
    Statement& query(const std::string& sql) override;
    void resetAll() override;
    int changes() const override { return sqlite3_changes(db_); }
    Dialect dialect() const override { return Dialect::Sqlite; }

  private:
    sqlite3* db_ = nullptr;
    // Statements are held by pointer and stay here until the connection ends, so adding further
    // texts does not move one already handed out.
    std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> cache_;
};

}  // namespace nimbrel::server
