/*
 * Fills a store with one game and two groups of generated accounts, and rebuilds the same account
 * lists on request. Names come from a prefix and an index, so a later call to players(3) gives the
 * same three logins that were stored. prepareStudy adds the game, then the accounts from several
 * threads, and last gives the arrivals a costlier password hash.
 */
#include "Study.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "HashCost.h"
#include "server/Admin.h"
#include "server/PasswordHasher.h"
#include "server/Store.h"

namespace ingest {
namespace {

constexpr unsigned kSetupThreads = 6;

std::vector<Account> accounts(const char* prefix, const char* password, std::size_t count) {
    std::vector<Account> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back({prefix + std::to_string(i), password});
    return out;
}

// Adds the accounts from several threads: the store commits their writes together.
void addAll(nimbrel::server::Store& db, const std::vector<Account>& list, HashCost cost) {
    const auto settings = benchSettings(cost);
    std::atomic<std::size_t> next{0};
    std::mutex failed;
    std::exception_ptr failure;
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < kSetupThreads; ++t)
            workers.emplace_back([&] {
                // The shared counter hands out each index once, so no account is added twice. With
                // 2 accounts, 0 and 1 are claimed and a thread that draws 2 or more ends.
                for (std::size_t i = next++; i < list.size(); i = next++) {
                    try {
                        nimbrel::server::addUser(db, settings, kGameId, list[i].name, list[i].password,
                                                 std::nullopt);
                    } catch (...) {
                        // An exception leaving the thread's function would terminate the program.
                        // The last failure stored wins, and the thread goes on with the remaining
                        // accounts.
                        const std::lock_guard lock(failed);
                        failure = std::current_exception();
                    }
                }
            });
    }
    // The jthreads were joined at the end of the block above, so the failure is read without the
    // lock.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

std::shared_ptr<const GameProtocol> studyProtocol() {
    return std::make_shared<const GameProtocol>(kGameId, kGameKey);
}

std::vector<Account> players(std::size_t count) {
    return accounts("player", "pw", count);
}

std::vector<Account> arrivals(std::size_t count) {
    return accounts("arrival", "arrival-pw", count);
}

void prepareStudy(const std::string& location, std::size_t playerCount, std::size_t arrivalCount) {
    using namespace nimbrel::server;
    auto db = Store::open(location, Store::Mode::CreateIfMissing);
    addGame(*db, kGameId, kGameKey, "bench", GameFlags{}, false);
    addAll(*db, players(playerCount), HashCost::Minimal);
    if (arrivalCount == 0) return;
    addAll(*db, arrivals(arrivalCount), HashCost::Minimal);
    // Then one interactive-cost hash of their common password for all of them: a check costs what
    // the hash string's own parameters say, whichever salt it has, and hashing each one alone
    // would take seconds of setup.
    const auto interactive = benchSettings(HashCost::Interactive);
    const std::string hash =
        PasswordHasher(interactive.hashOps, interactive.hashMemory, 1).hash(arrivals(1).front().password);
    // The pattern must match the arrivals' prefix and not the players', whose accounts keep their
    // minimal hashes.
    db->write([&](Connection& c) {
        c.query("UPDATE accounts SET password_hash=? WHERE game_id=? AND user_name LIKE 'arrival%'")
            .bind(1, hash)
            .bind(2, kGameId)
            .run();
    });
}

}  // namespace ingest
