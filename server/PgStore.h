#pragma once
// The shared store: a PostgreSQL-protocol database that several server processes use at once.
//
// Each write runs in its own SERIALIZABLE transaction on a pooled connection and returns after
// COMMIT with synchronous_commit on. A transaction that loses a conflict with another one
// (serialization failure, deadlock, or a unique key taken at the same moment) is rolled back and
// run again, so the outcome is as if the writes of all processes had run one after another.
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
