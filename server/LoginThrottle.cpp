/*
 * Decides whether a login or a new account may go ahead, from two tables: login_throttle holds a
 * failure run and a wait per scope and key, login_marks one row per counted attempt. The admit
 * methods lock the key's row, count its marks of the last hour and only then add one, so parallel
 * attempts cannot slip past a limit together. The ticket from admit goes on to failed, which keeps
 * the marks, or to succeeded, which deletes them.
 */
#include "server/LoginThrottle.h"

#include <algorithm>

namespace nimbrel::server {
namespace {

constexpr std::int64_t kHourMs = 3600 * 1000;

// These words are stored as part of the key in both tables, so renaming one starts its counts
// afresh. admit and admitUnprovenLogin share kAddress and so draw on one budget.
constexpr const char* kName = "name";
constexpr const char* kDevice = "device";
constexpr const char* kAddress = "address";
constexpr const char* kNewAccount = "new-account";

struct State {
    std::int64_t failures = 0;
    std::int64_t notBefore = 0;
};

// Makes sure the key has its row and locks it until the transaction ends, so that attempts on
// the same key take turns whichever process runs them.
State lockState(Connection& c, const char* scope, const std::string& key, std::int64_t nowMs) {
    // The conflict branch writes even when the row exists, because that write takes the lock;
    // failures and not_before keep their values. The new seen_at also holds prune off for an hour.
    c.query(
         "INSERT INTO login_throttle(scope, key, failures, not_before, seen_at) VALUES(?,?,0,0,?) "
         "ON CONFLICT(scope, key) DO UPDATE SET seen_at=excluded.seen_at")
        .bind(1, scope)
        .bind(2, key)
        .bind(3, nowMs)
        .run();
    auto& q = c.query("SELECT failures, not_before FROM login_throttle WHERE scope=? AND key=?");
    q.bind(1, scope).bind(2, key);
    State s;
    if (q.step()) s = {q.integer(0), q.integer(1)};
    q.reset();
    return s;
}

// A mark exactly one hour old no longer counts, which matches the cut-off in prune.
std::int64_t countLastHour(Connection& c, const char* scope, const std::string& key, std::int64_t nowMs) {
    auto& q = c.query("SELECT COUNT(*) FROM login_marks WHERE scope=? AND key=? AND at>?");
    q.bind(1, scope).bind(2, key).bind(3, nowMs - kHourMs);
    const auto n = q.step() ? q.integer(0) : 0;
    q.reset();
    return n;
}

std::int64_t mark(Connection& c, const char* scope, const std::string& key, std::int64_t nowMs) {
    auto& q = c.query("INSERT INTO login_marks(scope, key, at) VALUES(?,?,?) RETURNING id");
    q.bind(1, scope).bind(2, key).bind(3, nowMs);
    if (!q.step()) throw StoreError("a login mark was not stored");
    const auto id = q.integer(0);
    q.reset();
    return id;
}

}  // namespace

std::optional<LoginThrottle::Ticket> LoginThrottle::admit(Connection& c, const std::string& nameKey,
                                                          bool knownDevice, const std::string& address,
                                                          std::int64_t nowMs) const {
    // A known device has its own failure run and wait, so failures under the plain name do not
    // hold it up.
    const char* scope = knownDevice ? kDevice : kName;
    const State name = lockState(c, scope, nameKey, nowMs);
    if (nowMs < name.notBefore) return std::nullopt;
    if (countLastHour(c, scope, nameKey, nowMs) >= settings_.maxFailedLoginsPerName) return std::nullopt;
    if (!knownDevice) {
        // The address row is locked after the name row; keep this order, so that two attempts
        // cannot each hold a row the other waits for.
        lockState(c, kAddress, address, nowMs);
        if (countLastHour(c, kAddress, address, nowMs) >= settings_.maxFailedLoginsPerAddress)
            return std::nullopt;
    }

    // Marks are written only after both budgets have passed, so a refusal leaves none behind.
    Ticket ticket{scope, nameKey, {mark(c, scope, nameKey, nowMs)}};
    if (!knownDevice) ticket.marks.push_back(mark(c, kAddress, address, nowMs));
    return ticket;
}

void LoginThrottle::failed(Connection& c, const Ticket& ticket, std::int64_t nowMs) const {
    // Read again under the lock, since other attempts may have changed the run after admit.
    const State state = lockState(c, ticket.scope.c_str(), ticket.nameKey, nowMs);
    const std::int64_t failures = state.failures + 1;
    std::int64_t notBefore = state.notBefore;
    if (const auto over = failures - settings_.freeFailuresPerName; over > 0) {
        auto delay = settings_.firstLoginDelay;
        // Stopping at the maximum keeps a long run from overflowing the delay, and the min below
        // trims the last doubling. With a first delay of 1000 ms, a maximum of 5000 ms and over =
        // 4, it goes 2000, 4000, 8000 and ends as 5000.
        for (std::int64_t i = 1; i < over && delay < settings_.maxLoginDelay; ++i)
            delay *= 2;
        notBefore = std::max(notBefore, nowMs + std::min(delay, settings_.maxLoginDelay).count());
    }
    c.query("UPDATE login_throttle SET failures=?, not_before=? WHERE scope=? AND key=?")
        .bind(1, failures)
        .bind(2, notBefore)
        .bind(3, ticket.scope)
        .bind(4, ticket.nameKey)
        .run();
}

void LoginThrottle::succeeded(Connection& c, const Ticket& ticket) const {
    for (const auto id : ticket.marks)
        c.query("DELETE FROM login_marks WHERE id=?").bind(1, id).run();
    c.query("UPDATE login_throttle SET failures=0, not_before=0 WHERE scope=? AND key=?")
        .bind(1, ticket.scope)
        .bind(2, ticket.nameKey)
        .run();
}

bool LoginThrottle::admitNewAccount(Connection& c, const std::string& address, std::int64_t nowMs) const {
    lockState(c, kNewAccount, address, nowMs);
    if (countLastHour(c, kNewAccount, address, nowMs) >= settings_.maxNewAccountsPerAddress) return false;
    // No ticket carries this mark, so a later success does not take it back.
    mark(c, kNewAccount, address, nowMs);
    return true;
}

bool LoginThrottle::admitUnprovenLogin(Connection& c, const std::string& address, std::int64_t nowMs) const {
    lockState(c, kAddress, address, nowMs);
    if (countLastHour(c, kAddress, address, nowMs) >= settings_.maxFailedLoginsPerAddress) return false;
    mark(c, kAddress, address, nowMs);
    return true;
}

std::int64_t LoginThrottle::prune(Connection& c, std::int64_t nowMs) {
    c.query("DELETE FROM login_marks WHERE at<=?").bind(1, nowMs - kHourMs).run();
    std::int64_t removed = c.changes();
    // Dropping a row also forgets its failure run, so rows with a wait still running are kept.
    c.query("DELETE FROM login_throttle WHERE seen_at<=? AND not_before<=?")
        .bind(1, nowMs - kHourMs)
        .bind(2, nowMs)
        .run();
    removed += c.changes();
    return removed;
}

}  // namespace nimbrel::server
