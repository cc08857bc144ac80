#include "server/PgStore.h"

#include <chrono>
#include <random>
#include <thread>

#include "server/Schema.h"

namespace nimbrel::server {
namespace {

constexpr int kMaxAttempts = 60;
constexpr int kMaxUniqueAttempts = 3;
constexpr std::size_t kMaxIdleConnections = 32;

// The URI without its password, for messages.
std::string shown(const std::string& uri) {
    const auto scheme = uri.find("://");
    const auto at = uri.find('@');
    if (scheme == std::string::npos || at == std::string::npos || at < scheme) return uri;
    const auto colon = uri.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at) return uri;
    return uri.substr(0, colon) + ":***" + uri.substr(at);
}

}  // namespace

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
            checkSchema(*c, Dialect::Postgres);
        }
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
    if (!c->healthy()) return;
    const std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdleConnections) idle_.push_back(std::move(c));
}

void PgStore::runIn(const char* begin, const std::function<void(Connection&)>& body, bool retry) {
    thread_local std::minstd_rand jitter{std::random_device{}()};
    for (int attempt = 1;; ++attempt) {
        auto c = take();
        bool begun = false;
        try {
            c->exec(begin);
            begun = true;
            body(*c);
            c->resetAll();
            c->exec("COMMIT");
            giveBack(std::move(c));
            return;
        } catch (...) {
            const auto error = std::current_exception();
            const bool broken = !c->healthy();
            try {
                c->resetAll();
                c->exec("ROLLBACK");
                giveBack(std::move(c));
            } catch (const StoreError&) {
                // the connection is broken: it is dropped
            }
            try {
                std::rethrow_exception(error);
            } catch (const PgError& e) {
                // A pooled connection the server closed meanwhile (a restart, an idle timeout):
                // nothing ran on it, so the transaction starts again on a new one.
                if (!begun && broken && attempt < kMaxAttempts) continue;
                if (!retry || attempt >= kMaxAttempts || !isRetryable(e.sqlState())) throw;
                // A key taken by a concurrent transaction is seen on the next run; one that
                // stays taken is a real duplicate.
                if (e.sqlState() == "23505" && attempt >= kMaxUniqueAttempts) throw;
            }
            // Back off a little, more each time, so the conflicting transactions spread out.
            const auto limit = 1u << std::min(attempt, 6);
            std::this_thread::sleep_for(std::chrono::microseconds(250 * (1 + jitter() % limit)));
        }
    }
}

void PgStore::runWrite(const std::function<void(Connection&)>& body) {
    runIn("BEGIN ISOLATION LEVEL READ COMMITTED", body, true);
}

void PgStore::runRead(const std::function<void(Connection&)>& body) {
    runIn("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", body, false);
}

}  // namespace nimbrel::server
