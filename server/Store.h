#pragma once
// The server's store: where accounts, sessions and study data live. Two engines sit behind it:
// an embedded SQLite file (the default) and a PostgreSQL-protocol database over libpq, which
// several server processes can share.
//
// Both keep the same promises: write() returns only once its transaction is durable, a failed job
// leaves no trace, and read() sees one consistent snapshot. Both group concurrent writes into one
// transaction (one COMMIT for the lot, each job in its own savepoint).
//
// Caches of rows (see RowCache.h) watch a store: a write job announces what it changed, and the
// watchers are told once that is committed, in this process at once and, where the engine can,
// in the other processes on the same database too.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "server/Connection.h"
#include "server/RowChanges.h"

namespace nimbrel::server {

class Store {
  public:
    enum class Mode {
        CreateIfMissing,  // make the database and the schema when they do not exist yet
        MustExist,        // the database must exist and hold this server's schema
    };

    // A location starting with postgresql:// or postgres:// names a PostgreSQL database (a libpq
    // connection URI); anything else is the path of an SQLite file. Throws StoreError with a
    // message a person can act on when the database cannot be used.
    static std::unique_ptr<Store> open(const std::string& location, Mode mode);
    static bool isPostgresLocation(const std::string& location);

    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    virtual ~Store() = default;

    // Runs job(Connection&) inside a transaction and returns its result once the transaction is
    // durable. An exception from the job is rethrown here, and its changes are rolled back; a
    // failed COMMIT throws StoreError. The job may run more than once (a transaction that lost a
    // conflict with another server process is retried), so it must not act outside the database.
    template <class F>
    auto write(F&& job) -> std::invoke_result_t<F&, Connection&>;
    // The same transaction as write() without waiting for it: done(error) is called once the
    // transaction is durable (error null) or has failed (the job's exception, or the commit's).
    // The job must own what it uses (it runs later, perhaps more than once); done must be quick,
    // since it may run on the store's own thread (see writesInBackground()).
    void writeThen(std::function<void(Connection&)> job, std::function<void(std::exception_ptr)> done) {
        runWriteThen(std::move(job), std::move(done));
    }
    // True when writeThen() returns at once and calls done from the store's thread; false when it
    // runs the write on the calling thread before returning (done included).
    virtual bool writesInBackground() const { return false; }

    // Runs job(Connection&) on a read-only transaction (a consistent snapshot while it runs).
    template <class F>
    auto read(F&& job) -> std::invoke_result_t<F&, Connection&>;

    // Called by a write job on its connection: the change is told to the watchers of this store
    // (and of the other processes' stores, where the engine can) once the job is committed, and
    // never if it is rolled back.
    void announce(Connection& c, const RowChange& change);

    // Tells the watcher of every change committed from now on, until the watch is destroyed (which
    // must happen before the store and the watcher go away). The watcher starts out following
    // where the store can tell it everything at once, and is told following(true) later otherwise.
    std::unique_ptr<RowWatch> watch(RowWatcher& watcher);

    // What the store has done since it was opened.
    struct Stats {
        std::uint64_t commits = 0;  // write transactions committed (one per group of jobs)
        std::uint64_t reads = 0;    // read transactions run
    };
    Stats stats() const { return {commits_.load(), reads_.load()}; }

    // Write jobs waiting for a transaction to take them (for tests that line jobs up).
    virtual std::size_t queuedWrites() = 0;

  protected:
    // Run body in a write or read transaction; exceptions from it come back out.
    virtual void runWrite(const std::function<void(Connection&)>& body) = 0;
    virtual void runWriteThen(std::function<void(Connection&)> body,
                              std::function<void(std::exception_ptr)> done) {
        std::exception_ptr error;
        try {
            runWrite(body);
        } catch (...) {
            error = std::current_exception();
        }
        done(error);
    }
    virtual void runRead(const std::function<void(Connection&)>& body) = 0;
    // Passes an announced change on to the other processes inside the job's transaction.
    virtual void tellOthers(Connection& c, const RowChange& change) = 0;
    // Starts hearing the other processes' changes for this watcher; null when nothing is needed
    // beyond what the store tells by itself. It tells the watcher following(true) when ready.
    virtual std::unique_ptr<RowWatch> followOthers(RowWatcher& watcher) = 0;

    void countCommit() { ++commits_; }
    void countRead() { ++reads_; }
    RowWatchers& watchers() { return watchers_; }

  private:
    template <class F, class Run>
    auto capture(F& job, Run run) -> std::invoke_result_t<F&, Connection&>;

    RowWatchers watchers_;
    std::atomic<std::uint64_t> commits_{0};
    std::atomic<std::uint64_t> reads_{0};
};

template <class F, class Run>
auto Store::capture(F& job, Run run) -> std::invoke_result_t<F&, Connection&> {
    using R = std::invoke_result_t<F&, Connection&>;
    if constexpr (std::is_void_v<R>) {
        run([&](Connection& c) { job(c); });
    } else {
        std::optional<R> result;
        run([&](Connection& c) { result.emplace(job(c)); });
        return std::move(*result);
    }
}

template <class F>
auto Store::write(F&& job) -> std::invoke_result_t<F&, Connection&> {
    return capture(job, [this](const std::function<void(Connection&)>& body) { runWrite(body); });
}

template <class F>
auto Store::read(F&& job) -> std::invoke_result_t<F&, Connection&> {
    return capture(job, [this](const std::function<void(Connection&)>& body) { runRead(body); });
}

}  // namespace nimbrel::server
