#pragma once
// A connection to a PostgreSQL-protocol database over libpq. Statements are prepared on the
// server once per connection, ? placeholders becoming $1, $2, ...; every value travels as a
// parameter, never inside the SQL text.

#include <libpq-fe.h>

#include <map>
#include <memory>
#include <vector>

#include "server/Connection.h"

namespace nimbrel::server {

// A failure the server reported, with its SQLSTATE code (e.g. 40001 for a serialization failure).
class PgError : public StoreError {
  public:
    PgError(const std::string& message, std::string sqlState)
        : StoreError(message), sqlState_(std::move(sqlState)) {}
    const std::string& sqlState() const { return sqlState_; }

  private:
    std::string sqlState_;
};

struct PgResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

class PgConnection;

class PgStatement final : public Statement {
  public:
    PgStatement(PgConnection& connection, std::string name, int parameters);

    bool step() override;
    bool isNull(int column) const override;
    std::int64_t integer(int column) const override;
    double real(int column) const override;
    std::string text(int column) const override;
    void reset() override;

  protected:
    Statement& bindInteger(int index, std::int64_t value) override;
    Statement& bindReal(int index, double value) override;
    Statement& bindText(int index, std::string_view value) override;
    Statement& bindNothing(int index) override;

  private:
    void set(int index, std::optional<std::string> value);

    PgConnection& connection_;
    std::string name_;
    std::vector<std::optional<std::string>> values_;
    PgResult result_;
    int row_ = -1;
};

class PgConnection final : public Connection {
  public:
    // Connects with a libpq connection URI; throws StoreError when that fails.
    explicit PgConnection(const std::string& uri);
    ~PgConnection() override;

    void exec(std::string_view sql) override;
    Statement& query(const std::string& sql) override;
    void resetAll() override;
    int changes() const override { return changes_; }
    Dialect dialect() const override { return Dialect::Postgres; }

    // False once the link to the server is broken: the connection is then thrown away.
    bool healthy() const { return PQstatus(conn_) == CONNECTION_OK; }

    // The name quoted as an SQL identifier, for the few statements that cannot take a parameter
    // (LISTEN). Throws StoreError when libpq refuses it.
    std::string quoteIdentifier(std::string_view name) const;

    // For a connection that LISTENs: its socket, to wait on.
    int socket() const { return PQsocket(conn_); }
    // Reads what the server sent without blocking; false when the link is broken.
    bool consumeInput() { return PQconsumeInput(conn_) == 1; }
    // The payload of the next notification already read, if any.
    std::optional<std::string> nextNotification();

  private:
    friend class PgStatement;
    // Throws PgError unless the result is a success.
    PgResult check(PGresult* result, const char* what);

    PGconn* conn_ = nullptr;
    std::map<std::string, std::unique_ptr<PgStatement>, std::less<>> cache_;
    int changes_ = 0;
};

// The SQL text with each ? outside quotes numbered as $1, $2, ... and each ?N written $N; the
// number of parameters in *count.
std::string numberPlaceholders(std::string_view sql, int* count);

}  // namespace nimbrel::server
