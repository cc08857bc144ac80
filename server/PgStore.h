#pragma once
// The shared store: a PostgreSQL-protocol database that several server processes use at once.
//
// Each write runs in its own READ COMMITTED transaction on a pooled connection and returns after
// COMMIT with synchronous_commit on. What must not race is guarded by row locks and unique keys:
// a request's writes start by updating its session's row (so one session's requests take turns,
// and a superseded session is seen at once), a login locks its account's row, and a resent
// request collides on the primary key of handled_requests. A transaction that loses such a
// collision (or a deadlock, or a serialization failure on engines that run everything
// serializable) is rolled back and run again, and then finds the winner's rows.
// Reads run in REPEATABLE READ READ ONLY transactions: one snapshot each.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/Postgres.h"
#include "server/Store.h"

namespace nimbrel::server {

class PgStore final : public Store {
  public:
    static std::unique_ptr<PgStore> open(const std::string& uri, Mode mode);

  protected:
    void runWrite(const std::function<void(Connection&)>& body) override;
    void runRead(const std::function<void(Connection&)>& body) override;

  private:
    explicit PgStore(std::string uri) : uri_(std::move(uri)) {}
    std::unique_ptr<PgConnection> take();
    void giveBack(std::unique_ptr<PgConnection> c);
    void runIn(const char* begin, const std::function<void(Connection&)>& body, bool retry);

    std::string uri_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
};

// True for the SQLSTATE codes after which running the same transaction again can succeed.
bool isRetryable(const std::string& sqlState);

}  // namespace nimbrel::server
