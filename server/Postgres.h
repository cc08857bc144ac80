#pragma once
// A connection to a PostgreSQL-protocol database over libpq. Statements are prepared on the
// server once per connection, ? placeholders becoming $1, $2, ...; every value travels as a
// parameter, never inside the SQL text.
//
// Statements run with queue() (and text sent with send()) are sent in pipeline mode without
// waiting: they go out with the next statement that waits for its answer, in one round trip, and
// that statement throws the first failure among them. The server stops at a failing statement and
// runs nothing after it until that round trip ends.

#include <libpq-fe.h>

#include <map>
#include <memory>
#include <vector>

#include "server/Connection.h"

namespace nimbrel::server {

// A failure the server reported, with its SQLSTATE code (e.g. 40001 for a serialization failure).
class PgError : public StoreError {
  public:
    PgError(const std::string& message, std::string sqlState, bool earlier = false)
        : StoreError(message), sqlState_(std::move(sqlState)), earlier_(earlier) {}
    const std::string& sqlState() const { return sqlState_; }
    // The server refused a statement queued before the one that threw, which therefore did not run.
    bool earlier() const { return earlier_; }

  private:
    std::string sqlState_;
    bool earlier_ = false;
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
    std::shared_ptr<const TextRows> queue(int columns) override;

  protected:
    Statement& bindInteger(int index, std::int64_t value) override;
    Statement& bindReal(int index, double value) override;
    Statement& bindText(int index, std::string_view value) override;
    Statement& bindNothing(int index) override;

  private:
    void set(int index, std::optional<std::string> value);
    std::vector<const char*> values() const;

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
    bool healthy() const { return !broken_ && PQstatus(conn_) == CONNECTION_OK; }
    // Reads what the server may have sent while the connection lay idle (a notice that it is
    // closing it): false when the connection cannot be used.
    bool stillOpen();

    // Sends one SQL statement without parameters without waiting for it (see above).
    void send(std::string_view sql);
    // Waits for everything sent; throws the first failure among it.
    void settle();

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
    // A statement sent whose outcome is not read yet; rows receives what it returns.
    struct Sent {
        std::shared_ptr<TextRows> rows;
        int columns = 0;
    };

    // Throws PgError unless the result is a success.
    PgResult check(PGresult* result, const char* what);
    // The PgError of a result that is not a success, or of the broken link when there is none.
    PgError failure(const PGresult* result, const char* what, bool earlier) const;
    // Switches to pipeline mode when it is off.
    void enterPipeline();
    void sendPrepared(const std::string& name, const std::vector<const char*>& values);
    // Ends the round trip: reads the outcome of every statement sent, in order, and returns the
    // last one's result; throws the first failure. With own, the last one is the statement the
    // caller waits for, and a failure of any other is marked earlier().
    PgResult collect(bool own);

    PGconn* conn_ = nullptr;
    std::map<std::string, std::unique_ptr<PgStatement>, std::less<>> cache_;
    std::vector<Sent> sent_;
    bool broken_ = false;  // a round trip ended without the pipeline's end: the link is unusable
    int changes_ = 0;
};

// The SQL text with each ? outside quotes numbered as $1, $2, ... and each ?N written $N; the
// number of parameters in *count.
std::string numberPlaceholders(std::string_view sql, int* count);

}  // namespace nimbrel::server
