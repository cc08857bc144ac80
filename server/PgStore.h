#pragma once
// The shared store: a PostgreSQL-protocol database that several server processes use at once.
//
// Writes are gathered: a write that finds fewer than kMaxBatches (8) transactions of this process
// under way starts one at once on a pooled connection and takes every write waiting at that
// moment along (never waiting for more); writes arriving while all of them are busy wait for the
// next. The transaction (READ COMMITTED) runs first without savepoints, as few round trips as its
// jobs' statements allow: BEGIN, the statements that need no answer (Statement::queue) and COMMIT
// travel together with the next one that does (see Postgres.h), so a batch of game_log records is
// one round trip. When a job fails it runs again with each job in its own savepoint, so that the
// failing job is undone alone; one COMMIT with synchronous_commit on makes the lot durable, and
// only then does any of its callers get an answer.
//
// What must not race is guarded by row locks and unique keys: a request's writes start by updating
// its session's row (so one session's requests take turns, and a superseded session is seen at
// once), a login locks its account's row, and a resent request collides on the primary key of
// handled_requests. A job that loses such a collision (or a deadlock, or a serialization failure
// on engines that run everything serializable) is rolled back to its savepoint, which releases the
// locks it took, and runs again alone in a transaction of its own, and then finds the winner's
// rows. Reads run in REPEATABLE READ READ ONLY transactions: one snapshot each.
//
// Announced changes travel as NOTIFY on a channel named after the database schema, sent at
// COMMIT and marked with a random origin of this store; each watch has a listener connection of
// its own (see PgListener.h), which hears the other stores' changes.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/Postgres.h"
#include "server/Store.h"

namespace nimbrel::server {

class PgStore final : public Store {
  public:
    // Write transactions of one process under way at once.
    static constexpr int kMaxBatches = 8;

    static std::unique_ptr<PgStore> open(const std::string& uri, Mode mode);

    std::size_t queuedWrites() override;

  protected:
    void runWrite(const std::function<void(Connection&)>& body) override;
    void runRead(const std::function<void(Connection&)>& body) override;
    void tellOthers(Connection& c, const RowChange& change) override;
    std::unique_ptr<RowWatch> followOthers(RowWatcher& watcher) override;

  private:
    struct WriteJob;

    explicit PgStore(std::string uri) : uri_(std::move(uri)) {}
    std::unique_ptr<PgConnection> take();
    void giveBack(std::unique_ptr<PgConnection> c);
    // With writeMutex_ held.
    void wakeNextLeader();
    // Runs the jobs in one transaction; their outcomes go into the jobs. Never throws.
    void runBatch(const std::vector<WriteJob*>& batch);
    // One run of the batch in one transaction. Without savepoints a failing job of several ends
    // the run at once (false) and leaves every job's outcome unset; with them it is undone alone.
    bool runBatchOnce(const std::vector<WriteJob*>& batch, bool savepoints);
    // One transaction for body alone, run again after a retryable failure; attempt numbers the
    // first run (a job that failed in a batch has had one already).
    void runAlone(const char* begin, const std::function<void(Connection&)>& body, bool write, int attempt);

    std::string uri_;
    std::string channel_;  // where changes are announced
    std::string origin_;   // marks this store's notices
    std::mutex mutex_;
    std::vector<std::unique_ptr<PgConnection>> idle_;

    std::mutex writeMutex_;
    std::deque<WriteJob*> waiting_;
    int runningBatches_ = 0;
};

// True for the SQLSTATE codes after which running the same transaction again can succeed.
bool isRetryable(const std::string& sqlState);

}  // namespace nimbrel::server
