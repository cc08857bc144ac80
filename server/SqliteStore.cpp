/*
 * Runs writes on one thread and reads on the caller's own thread. A write is queued as a job with
 * a callback; the writer thread takes a batch, runs it in one transaction, commits, tells the
 * watchers and then calls back. runWrite is the same path with a wait at its end. mutex_ guards
 * the job queue and the stop flag, readersMutex_ the idle readers, while writer_ and dataVersion_
 * belong to the writer thread once it has started.
 */
#include "server/SqliteStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>

#include "server/Schema.h"
#include "server/ThreadName.h"

namespace nimbrel::server {
namespace {

// With 600 jobs waiting, the first transaction takes 512 and the next the other 88, along with
// later arrivals.
constexpr std::size_t kMaxJobsPerCommit = 512;

void configure(SqliteConnection& c) {
    c.exec("PRAGMA foreign_keys=ON");
    c.exec("PRAGMA synchronous=FULL");
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, Mode mode) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (mode == Mode::MustExist && !exists)
        throw StoreError("database " + path + " does not exist (create it with the init command)");
    if (exists && !fs::is_regular_file(path, ec))
        throw StoreError("database " + path + " is not a regular file");
    // An existing file of zero bytes counts as new and gets the schema, as after a run that
    // stopped between creating the file and filling it.
    bool fresh = !exists || fs::file_size(path, ec) == 0;
    if (!exists) {
        // The file holds accounts and study data: only its owner may read it (SQLite gives the
        // WAL and shared-memory files the same permissions).
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) throw StoreError("cannot create database " + path + ": " + std::strerror(errno));
        ::close(fd);
    }
    auto writer = std::make_unique<SqliteConnection>(path, false, false);
    try {
        writer->exec("PRAGMA journal_mode=WAL");
        configure(*writer);
        if (fresh)
            createSchema(*writer, Dialect::Sqlite);
        else
            openSchema(*writer, Dialect::Sqlite);
    } catch (const StoreError& e) {
        throw StoreError("database " + path + " cannot be used: " + e.what());
    }
    return std::unique_ptr<SqliteStore>(new SqliteStore(path, std::move(writer)));
}

SqliteStore::SqliteStore(std::string path, std::unique_ptr<SqliteConnection> writer)
    : path_(std::move(path)), writer_(std::move(writer)) {
    auto& q = writer_->query("PRAGMA data_version");
    if (q.step()) dataVersion_ = q.integer(0);
    q.reset();
    thread_ = std::thread([this] {
        nameThisThread("db-writer");
        writerLoop();
    });
}

SqliteStore::~SqliteStore() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // going to sleep. Jobs already queued are still run before join() returns.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Must not be called from inside a job: the writer thread would wait for a batch that only it can
// run.
void SqliteStore::runWrite(const std::function<void(Connection&)>& body) {
    std::promise<void> committed;
    auto finished = committed.get_future();
    // The caller waits below, so the job may refer to what it holds.
    runWriteThen([&body](Connection& c) { body(c); },
                 [&committed](std::exception_ptr error) {
                     if (error)
                         committed.set_exception(error);
                     else
                         committed.set_value();
                 });
    finished.get();  // rethrows the job's exception or the commit failure
}

void SqliteStore::runWriteThen(std::function<void(Connection&)> body,
                               std::function<void(std::exception_ptr)> done) {
    bool queued = false;
    {
        const std::lock_guard lock(mutex_);
        if (!stopping_) {
            jobs_.push_back({std::move(body), std::move(done)});
            queued = true;
        }
    }
    // Called after the lock is released and on the caller's thread, whereas a queued job's
    // callback runs on the writer thread.
    if (!queued) return done(std::make_exception_ptr(StoreError("the database is closing")));
    wake_.notify_one();
}

void SqliteStore::runRead(const std::function<void(Connection&)>& body) {
    struct Lease {
        SqliteStore& store;
        std::unique_ptr<SqliteConnection> c;
        ~Lease() {
            // A connection whose read transaction cannot be ended would keep an old snapshot:
            // it is dropped instead of going back to the pool.
            try {
                c->resetAll();
                c->exec("ROLLBACK");
                store.giveBackReader(std::move(c));
            } catch (const StoreError&) {
            }
        }
    } lease{*this, takeReader()};
    // The lease already exists, so a throw from the body still ends the read. If BEGIN itself
    // fails, ROLLBACK finds no transaction and the connection is dropped.
    lease.c->exec("BEGIN");
    countRead();
    body(*lease.c);
}

void SqliteStore::writerLoop() {
    for (;;) {
        std::vector<Job> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and nothing left to write
            while (!jobs_.empty() && batch.size() < kMaxJobsPerCommit) {
                batch.push_back(std::move(jobs_.front()));
                jobs_.pop_front();
            }
        }
        runBatch(batch);
    }
}

void SqliteStore::runBatch(std::vector<Job>& batch) {
    std::vector<std::exception_ptr> errors(batch.size());
    std::vector<RowChange> changes;
    std::exception_ptr commitError;
    try {
        writer_->exec("BEGIN IMMEDIATE");
        // With the write lock held no other process can commit until this batch is done.
        noticeOtherCommits();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            writer_->query("SAVEPOINT job").run();
            try {
                batch[i].body(*writer_);
                writer_->query("RELEASE job").run();
                // Collected only after RELEASE, so changes announced by a job that failed do not
                // reach the watchers.
                const auto announced = watchers().takeAnnounced(writer_.get());
                changes.insert(changes.end(), announced.begin(), announced.end());
            } catch (...) {
                errors[i] = std::current_exception();
                watchers().dropAnnounced(writer_.get());
                writer_->resetAll();
                writer_->exec("ROLLBACK TO job");
                // ROLLBACK TO undoes the job but keeps the savepoint open; it must be released too
                // before the next job opens its own.
                writer_->query("RELEASE job").run();
            }
        }
        // A statement left on a row would keep a read open past the COMMIT.
        writer_->resetAll();
        writer_->exec("COMMIT");
        countCommit();
    } catch (...) {
        commitError = std::current_exception();
        watchers().dropAnnounced(writer_.get());
        try {
            writer_->resetAll();
            writer_->exec("ROLLBACK");
        } catch (const StoreError&) {
            // the transaction is already gone
        }
    }
    // The watchers hear of the batch's changes before any of its callers gets an answer.
    if (!commitError) watchers().tell(changes);
    // A failed commit outweighs the jobs' own results. If the second of three jobs threw, a good
    // commit gives null, its exception, null; a failed one gives the commit error to all three.
    for (std::size_t i = 0; i < batch.size(); ++i)
        batch[i].done(commitError ? commitError : errors[i]);
}

void SqliteStore::noticeOtherCommits() {
    auto& q = writer_->query("PRAGMA data_version");
    if (!q.step()) throw StoreError("PRAGMA data_version gave no value");
    const std::int64_t version = q.integer(0);
    q.reset();
    if (version == dataVersion_) return;
    dataVersion_ = version;
    watchers().tell({RowChange::everything()});
}

std::size_t SqliteStore::queuedWrites() {
    const std::lock_guard lock(mutex_);
    // Leaves out the batch being written, whose jobs have already left the queue.
    return jobs_.size();
}

std::unique_ptr<SqliteConnection> SqliteStore::takeReader() {
    {
        const std::lock_guard lock(readersMutex_);
        if (!readers_.empty()) {
            auto c = std::move(readers_.back());
            readers_.pop_back();
            return c;
        }
    }
    // Opened outside the lock, so a slow open does not hold up other readers.
    auto c = std::make_unique<SqliteConnection>(path_, false, true);
    c->exec("PRAGMA foreign_keys=ON");
    return c;
}

void SqliteStore::giveBackReader(std::unique_ptr<SqliteConnection> reader) {
    const std::lock_guard lock(readersMutex_);
    // Limits idle connections, not concurrent reads: 20 reads at once open 20 connections, of
    // which at most 16 are kept.
    if (readers_.size() < 16) readers_.push_back(std::move(reader));
}

}  // namespace nimbrel::server
