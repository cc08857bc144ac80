#pragma once
// The server's store: where accounts, sessions and study data live. Two engines sit behind it:
// an embedded SQLite file (the default) and a PostgreSQL-protocol database over libpq, which
// several server processes can share.
//
// Both keep the same promises: write() returns only once its transaction is durable, a failed job
// leaves no trace, and read() sees one consistent snapshot.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "server/Connection.h"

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

    // Runs job(Connection&) on a read-only transaction (a consistent snapshot while it runs).
    template <class F>
    auto read(F&& job) -> std::invoke_result_t<F&, Connection&>;

  protected:
    // Run body in a write or read transaction; exceptions from it come back out.
    virtual void runWrite(const std::function<void(Connection&)>& body) = 0;
    virtual void runRead(const std::function<void(Connection&)>& body) = 0;

  private:
    template <class F, class Run>
    auto capture(F& job, Run run) -> std::invoke_result_t<F&, Connection&>;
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
