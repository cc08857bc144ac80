#pragma once
// The server's store: one SQLite file in WAL mode with synchronous=FULL.
//
// Writes go through one writer thread that groups the jobs waiting at the moment into one
// transaction (each job in its own savepoint, so one failing job does not undo the others) and
// returns to every caller only after COMMIT, that is once the data is on stable storage. Reads run
// on a small pool of read-only connections next to the writer.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "server/Sqlite.h"

namespace nimbrel::server {

class Database final {
  public:
    enum class Mode {
        CreateIfMissing,  // make the file and the schema when they do not exist yet
        MustExist,        // the file must exist and hold this server's schema
    };

    // Throws StoreError with a message a person can act on when the file cannot be used.
    static std::unique_ptr<Database> open(const std::string& path, Mode mode);

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs job(Connection&) inside a transaction on the writer thread and returns its result once
    // the transaction is durable. An exception from the job is rethrown here, and its changes are
    // rolled back; a failed COMMIT throws StoreError.
    template <class F>
    auto write(F&& job) -> std::invoke_result_t<F&, Connection&>;

    // Runs job(Connection&) on a read-only connection (a consistent snapshot while it runs).
    template <class F>
    auto read(F&& job) -> std::invoke_result_t<F&, Connection&>;

    const std::string& path() const { return path_; }

  private:
    struct Job {
        std::function<void(Connection&)> body;
        std::promise<void> done;
    };

    Database(std::string path, std::unique_ptr<Connection> writer);
    void writerLoop();
    std::unique_ptr<Connection> takeReader();
    void giveBackReader(std::unique_ptr<Connection> reader);
    void submit(Job job);

    std::string path_;
    std::unique_ptr<Connection> writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<Connection>> readers_;
    std::thread thread_;
};

template <class F>
auto Database::write(F&& job) -> std::invoke_result_t<F&, Connection&> {
    using R = std::invoke_result_t<F&, Connection&>;
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
    std::exception_ptr error;
    Job entry;
    entry.body = [&](Connection& c) {
        if constexpr (std::is_void_v<R>) {
            job(c);
            result = true;
        } else {
            result.emplace(job(c));
        }
    };
    auto finished = entry.done.get_future();
    submit(std::move(entry));
    finished.get();  // rethrows the job's exception or the commit failure
    if constexpr (!std::is_void_v<R>) return std::move(*result);
}

template <class F>
auto Database::read(F&& job) -> std::invoke_result_t<F&, Connection&> {
    struct Lease {
        Database& db;
        std::unique_ptr<Connection> c;
        ~Lease() {
            // A connection whose read transaction cannot be ended would keep an old snapshot:
            // it is dropped instead of going back to the pool.
            try {
                c->resetAll();
                c->exec("ROLLBACK");
                db.giveBackReader(std::move(c));
            } catch (const StoreError&) {
            }
        }
    } lease{*this, takeReader()};
    lease.c->exec("BEGIN");
    return job(*lease.c);
}

}  // namespace nimbrel::server
