/*
 * Deletes expired handled requests and old login throttle rows from a background thread, once per
 * clean-up interval. Each pass calls cleanUp(), which walks old sessions in id order, one
 * transaction per batch, then prunes the throttle. The destructor and the loop share the stop flag
 * under the mutex.
 */
#include "server/Cleanup.h"

#include "server/LoginThrottle.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

constexpr std::int64_t kSessionsPerBatch = 500;

// Handled requests of sessions older than the cutoff, a batch of sessions per transaction.
std::int64_t pruneHandled(Store& db, std::int64_t cutoff) {
    std::int64_t removed = 0;
    for (std::int64_t from = 0;;) {
        const auto [last, n] = db.write([&](Connection& c) -> std::pair<std::int64_t, std::int64_t> {
            auto& q = c.query(
                "SELECT MAX(id) FROM (SELECT id FROM sessions WHERE id>? AND started_at<? ORDER BY id "
                "LIMIT ?) batch");
            q.bind(1, from).bind(2, cutoff).bind(3, kSessionsPerBatch);
            // MAX over no rows still yields one row, holding NULL; that becomes 0, which ends the
            // walk.
            const std::int64_t upTo = q.step() && !q.isNull(0) ? q.integer(0) : 0;
            q.reset();
            if (upTo == 0) return {0, 0};
            // The id range may also span newer sessions, and an old session may have recent
            // requests, so both times are checked again.
            c.query(
                 "DELETE FROM handled_requests WHERE handled_at<? AND (game_id, session_id) IN ("
                 "SELECT a.game_id, s.id FROM sessions s JOIN accounts a ON a.id=s.account_id "
                 "WHERE s.id>? AND s.id<=? AND s.started_at<?)")
                .bind(1, cutoff)
                .bind(2, from)
                .bind(3, upTo)
                .bind(4, cutoff)
                .run();
            return {upTo, c.changes()};
        });
        if (last == 0) return removed;
        removed += n;
        // Moves on even when nothing was deleted, since the sessions themselves stay: with old ids
        // 1 to 1200, the batches end at 500, 1000 and 1200.
        from = last;
    }
}

}  // namespace

CleanupCounts cleanUp(Store& db, const Settings& settings, std::int64_t now) {
    CleanupCounts counts;
    counts.handledRequests = pruneHandled(db, now - settings.retryWindow.count());
    counts.throttleRows = db.write([&](Connection& c) { return LoginThrottle::prune(c, now * 1000); });
    return counts;
}

Cleanup::Cleanup(Store& db, const Settings& settings)
    : db_(db), settings_(settings), thread_([this] { loop(); }) {}

Cleanup::~Cleanup() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Cleanup::loop() {
    std::unique_lock lock(mutex_);
    // A timeout gives false and runs a pass, so the first comes one interval after start.
    while (!wake_.wait_for(lock, settings_.cleanupInterval, [this] { return stopping_; })) {
        // Lets the destructor set the flag during a pass; its join still waits for that pass to
        // end.
        lock.unlock();
        try {
            const auto counts = cleanUp(db_, settings_, nowSeconds());
            if (counts.handledRequests + counts.throttleRows > 0)
                settings_.log("clean-up: deleted " + std::to_string(counts.handledRequests) +
                              " handled requests past the retry window and " +
                              std::to_string(counts.throttleRows) + " old login throttle rows");
        } catch (const std::exception& e) {
            // An exception leaving the thread would terminate the process; the next interval tries
            // again.
            settings_.log("clean-up failed: " + logSafe(e.what(), 300));
        }
        lock.lock();
    }
}

}  // namespace nimbrel::server
