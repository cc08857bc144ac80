#include "server/PgStore.h"

#include <chrono>
#include <optional>
#include <random>
#include <thread>

#include "proto/Cipher.h"
#include "server/PgListener.h"
#include "server/Schema.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

constexpr int kMaxAttempts = 60;
constexpr int kMaxUniqueAttempts = 3;
constexpr std::size_t kMaxIdleConnections = 32;
// Each job's savepoint becomes a subtransaction; PostgreSQL keeps up to 64 of a transaction's in
// shared memory, and beyond that every snapshot taken meanwhile must look them up on disk.
constexpr std::size_t kMaxJobsPerCommit = 64;
constexpr const char* kBeginWrite = "BEGIN ISOLATION LEVEL READ COMMITTED";
constexpr const char* kBeginRead = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";

// The URI without its password, for messages.
std::string shown(const std::string& uri) {
    const auto scheme = uri.find("://");
    const auto at = uri.find('@');
    if (scheme == std::string::npos || at == std::string::npos || at < scheme) return uri;
    const auto colon = uri.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at) return uri;
    return uri.substr(0, colon) + ":***" + uri.substr(at);
}

// Waits a little after the failed run number attempt, more each time, so that conflicting
// transactions spread out.
void backOff(int attempt) {
    thread_local std::minstd_rand jitter{std::random_device{}()};
    const auto limit = 1u << std::min(attempt, 6);
    std::this_thread::sleep_for(std::chrono::microseconds(250 * (1 + jitter() % limit)));
}

// True when the failure is one after which the same job can succeed when run again.
bool retryable(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PgError& e) {
        return isRetryable(e.sqlState());
    } catch (...) {
        return false;
    }
}

// Ends the failed transaction; a connection that cannot is dropped.
void rollBack(std::unique_ptr<PgConnection>& c) {
    if (!c) return;
    try {
        c->resetAll();
        try {
            c->settle();  // what was sent and not waited for: its failure is already known
        } catch (const PgError&) {
            if (!c->healthy()) throw;
        }
        c->exec("ROLLBACK");
    } catch (const StoreError&) {
        c.reset();
    }
}

}  // namespace

struct PgStore::WriteJob {
    const std::function<void(Connection&)>* body = nullptr;
    std::condition_variable wake;  // its caller waits here, under writeMutex_
    bool queued = true;            // waiting for a batch to take it
    bool finished = false;         // its batch is over: the outcome below is final
    bool again = false;            // failed in a way that running it again alone can mend
    std::exception_ptr error;
};

bool isRetryable(const std::string& sqlState) {
    return sqlState == "40001"      // serialization_failure
           || sqlState == "40P01"   // deadlock_detected
           || sqlState == "23505";  // unique_violation: a concurrent insert of the same key
}

std::unique_ptr<PgStore> PgStore::open(const std::string& uri, Mode mode) {
    auto store = std::unique_ptr<PgStore>(new PgStore(uri));
    try {
        auto c = store->take();
        if (isEmptyDatabase(*c)) {
            if (mode == Mode::MustExist)
                throw StoreError("it holds no research-server schema (create it with the init command)");
            createSchema(*c, Dialect::Postgres);
        } else {
            openSchema(*c, Dialect::Postgres);
        }
        // Stores on the same tables share a channel; other schemas of the database have their own.
        auto& q = c->query("SELECT COALESCE(current_schema(), '')");
        if (!q.step()) throw StoreError("current_schema() gave no row");
        store->channel_ = "nimbrel_rows_" + sha256Hex(q.text(0)).substr(0, 16);
        q.reset();
        store->origin_ = toHex(proto::randomBytes(8));
        c->resetAll();
        store->giveBack(std::move(c));
    } catch (const StoreError& e) {
        throw StoreError("database " + shown(uri) + " cannot be used: " + e.what());
    }
    return store;
}

std::unique_ptr<PgConnection> PgStore::take() {
    {
        const std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
    }
    return std::make_unique<PgConnection>(uri_);
}

void PgStore::giveBack(std::unique_ptr<PgConnection> c) {
    if (!c || !c->healthy()) return;
    const std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdleConnections) idle_.push_back(std::move(c));
}

std::size_t PgStore::queuedWrites() {
    const std::lock_guard lock(writeMutex_);
    return waiting_.size();
}

void PgStore::runWrite(const std::function<void(Connection&)>& body) {
    WriteJob job;
    job.body = &body;
    {
        std::unique_lock lock(writeMutex_);
        waiting_.push_back(&job);
        while (!job.finished) {
            if (!job.queued || runningBatches_ >= kMaxBatches) {
                job.wake.wait(lock);
                continue;
            }
            // Lead a batch of everything waiting now, this job among it.
            std::vector<WriteJob*> batch;
            while (!waiting_.empty() && batch.size() < kMaxJobsPerCommit) {
                batch.push_back(waiting_.front());
                waiting_.front()->queued = false;
                waiting_.pop_front();
            }
            ++runningBatches_;
            wakeNextLeader();
            lock.unlock();
            runBatch(batch);
            lock.lock();
            --runningBatches_;
            for (WriteJob* j : batch) {
                j->finished = true;
                j->wake.notify_one();
            }
            wakeNextLeader();
        }
    }
    if (job.again) {
        backOff(1);
        runAlone(kBeginWrite, body, true, 2);
        return;
    }
    if (job.error) std::rethrow_exception(job.error);
}

void PgStore::wakeNextLeader() {
    // The caller of the first waiting job leads the next batch, when there is room for one.
    if (!waiting_.empty() && runningBatches_ < kMaxBatches) waiting_.front()->wake.notify_one();
}

void PgStore::runBatch(const std::vector<WriteJob*>& batch) {
    // Jobs rarely fail, and each savepoint is a subtransaction on the server (one more round trip,
    // an id of its own, and past 64 in a transaction every snapshot of every session grows
    // dearer). So a batch runs first without them; only when one of its jobs fails does it run
    // again with a savepoint around each job, so that the failure is undone alone.
    if (runBatchOnce(batch, false)) return;
    for (WriteJob* job : batch) {
        job->error = nullptr;
        job->again = false;
    }
    runBatchOnce(batch, true);
}

bool PgStore::runBatchOnce(const std::vector<WriteJob*>& batch, bool savepoints) {
    // Without savepoints the whole batch is one round trip: BEGIN, every job's statements that
    // need no answer on the way, and COMMIT go out together (see Postgres.h). With them each job's
    // outcome is read before the next starts, so that a failure is known to be that job's.
    std::unique_ptr<PgConnection> c;
    try {
        if (savepoints) {
            // A pooled connection the server closed meanwhile (a restart, an idle timeout): nothing
            // ran on it, so the batch starts again on a new one.
            for (int attempt = 1;; ++attempt) {
                c = take();
                try {
                    c->exec(std::string(kBeginWrite) + "; SAVEPOINT job");
                    break;
                } catch (const PgError&) {
                    if (c->healthy() || attempt >= kMaxAttempts) throw;
                }
            }
        } else {
            // BEGIN is not waited for, so a connection the server has closed is left out first.
            for (int attempt = 1;; ++attempt) {
                c = take();
                if (c->stillOpen()) break;
                if (attempt >= kMaxAttempts) throw StoreError("no usable connection to the database");
            }
            c->send(kBeginWrite);
        }
    } catch (...) {
        for (WriteJob* job : batch)
            job->error = std::current_exception();
        return true;
    }

    // A job's failure without savepoints: the transaction is lost. Nothing was committed, and a
    // link that broke cannot have run the COMMIT, so the job may run again alone then too.
    const auto failedAlone = [&](WriteJob* job, const std::exception_ptr& error) {
        const bool lost = !c->healthy();
        watchers().dropAnnounced(c.get());
        c->resetAll();
        rollBack(c);
        giveBack(std::move(c));
        // A lone job's failure is its outcome; in company, the batch runs again.
        if (batch.size() > 1) return false;
        job->error = error;
        job->again = lost || retryable(error);
        return true;
    };

    std::vector<RowChange> changes;
    bool commitSent = false;
    try {
        for (std::size_t i = 0; i < batch.size(); ++i) {
            WriteJob* job = batch[i];
            try {
                (*job->body)(*c);
                if (savepoints) c->settle();
                c->resetAll();
            } catch (...) {
                const auto error = std::current_exception();
                if (!savepoints) return failedAlone(job, error);
                watchers().dropAnnounced(c.get());
                c->resetAll();
                job->error = error;
                job->again = retryable(error);
                // Undoes this job alone, and releases the locks it took; the savepoint stays.
                c->exec("ROLLBACK TO SAVEPOINT job");
                continue;
            }
            const auto announced = watchers().takeAnnounced(c.get());
            changes.insert(changes.end(), announced.begin(), announced.end());
            // Keeps this job's work and marks it, in one round trip (COMMIT releases the last).
            if (savepoints && i + 1 < batch.size()) c->exec("RELEASE SAVEPOINT job; SAVEPOINT job");
        }
        c->resetAll();
        commitSent = true;
        try {
            c->exec("COMMIT");
        } catch (const PgError& e) {
            // A statement of the last job sent along failed, and the COMMIT did not run.
            if (e.earlier() && !savepoints) return failedAlone(batch.back(), std::current_exception());
            throw;
        }
        countCommit();
    } catch (...) {
        // The transaction is lost, and with it the work of every job in it. Before COMMIT was
        // sent nothing of it can have been committed, so each job may run again alone; a failed
        // COMMIT may have committed, unless the server said that it can be retried.
        const auto error = std::current_exception();
        watchers().dropAnnounced(c.get());
        rollBack(c);
        giveBack(std::move(c));
        const bool again = !commitSent || retryable(error);
        for (WriteJob* job : batch) {
            if (job->error) continue;  // failed on its own, and rolled back: that outcome stands
            job->error = error;
            job->again = again;
        }
        return true;
    }
    // The watchers hear of the batch's changes before any of its callers gets an answer.
    watchers().tell(changes);
    giveBack(std::move(c));
    return true;
}

void PgStore::runAlone(const char* begin, const std::function<void(Connection&)>& body, bool write,
                       int attempt) {
    for (;; ++attempt) {
        auto c = take();
        bool begun = false;
        try {
            c->exec(begin);
            begun = true;
            if (!write) countRead();
            body(*c);
            c->resetAll();
            c->exec("COMMIT");
            if (write) {
                countCommit();
                watchers().tell(watchers().takeAnnounced(c.get()));
            }
            giveBack(std::move(c));
            return;
        } catch (...) {
            const auto error = std::current_exception();
            const bool broken = !c->healthy();
            watchers().dropAnnounced(c.get());
            rollBack(c);
            giveBack(std::move(c));
            try {
                std::rethrow_exception(error);
            } catch (const PgError& e) {
                // A pooled connection the server closed meanwhile: nothing ran on it.
                if (!begun && broken && attempt < kMaxAttempts) continue;
                if (!write || attempt >= kMaxAttempts || !isRetryable(e.sqlState())) throw;
                // A key taken by a concurrent transaction is seen on the next run; one that
                // stays taken is a real duplicate.
                if (e.sqlState() == "23505" && attempt >= kMaxUniqueAttempts) throw;
            }
            backOff(attempt);
        }
    }
}

void PgStore::runRead(const std::function<void(Connection&)>& body) {
    runAlone(kBeginRead, body, false, 1);
}

void PgStore::tellOthers(Connection& c, const RowChange& change) {
    // Sent by the server at COMMIT, and dropped with the savepoint or transaction otherwise.
    c.query("SELECT pg_notify(?, ?)").bind(1, channel_).bind(2, origin_ + ' ' + changeText(change)).run();
}

std::unique_ptr<RowWatch> PgStore::followOthers(RowWatcher& watcher) {
    return std::make_unique<PgListener>(uri_, channel_, origin_, watcher);
}

}  // namespace nimbrel::server
