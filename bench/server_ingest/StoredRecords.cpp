/*
 * Examines what a server left in its store, in two ways: the stored record ids are compared with
 * those the clients saw acknowledged, and the database's own consistency checks are run. Both work
 * from the location alone, over a connection of their own.
 */
#include "StoredRecords.h"

#include <unordered_set>

#include "Records.h"
#include "server/Postgres.h"
#include "server/Store.h"

namespace ingest {

using namespace nimbrel::server;

StoredCounts storedRecords(const std::string& location) {
    auto db = Store::open(location, Store::Mode::MustExist);
    return db->read([](Connection& c) {
        StoredCounts counts;
        auto& q = c.query("SELECT record FROM events");
        // Rows without a bench id are skipped; an id found in two rows ends with a count of 2.
        while (q.step())
            if (const auto id = benchIdOf(q.text(0))) ++counts[*id];
        q.reset();
        return counts;
    });
}

// Counts ids, not rows. With 1, 2, 2, 3 acknowledged and 2 stored once, 3 twice and 4 once, lost
// is 1 (id 1), storedTwice is 1 (id 3) and unacknowledgedStored is 1 (id 4).
Reconciliation reconcile(const std::vector<std::int64_t>& acknowledged, const StoredCounts& stored) {
    Reconciliation r;
    const std::unordered_set<std::int64_t> acked(acknowledged.begin(), acknowledged.end());
    for (const auto id : acked)
        if (!stored.contains(id)) ++r.lost;
    for (const auto& [id, n] : stored) {
        if (n > 1) ++r.storedTwice;
        if (!acked.contains(id)) ++r.unacknowledgedStored;
    }
    return r;
}

namespace {

std::size_t sqliteProblems(const std::string& path) {
    auto db = Store::open(path, Store::Mode::MustExist);
    return db->read([](Connection& c) {
        // SQLite answers with the single row "ok" for an intact file and otherwise with a row per
        // problem.
        std::size_t problems = 0;
        auto& q = c.query("PRAGMA integrity_check");
        while (q.step())
            if (q.text(0) != "ok") ++problems;
        q.reset();
        return problems;
    });
}

// amcheck lives in the schema the location searches first, and goes with it.
std::size_t postgresProblems(const std::string& uri) {
    PgConnection c(uri);
    c.exec("CREATE EXTENSION IF NOT EXISTS amcheck");
    // verify_heapam returns a row per corruption it finds, so the count adds up the problems of
    // all ordinary tables in the schema.
    auto& heap = c.query(
        "SELECT count(*) FROM pg_class t JOIN pg_namespace n ON n.oid = t.relnamespace, "
        "LATERAL verify_heapam(t.oid) WHERE n.nspname = current_schema() AND t.relkind = 'r'");
    heap.step();
    auto problems = static_cast<std::size_t>(heap.integer(0));
    heap.reset();
    // bt_index_check raises an error at the first problem of an index.
    auto& indexes = c.query(
        "SELECT i.oid FROM pg_class i JOIN pg_namespace n ON n.oid = i.relnamespace JOIN pg_am a ON "
        "a.oid = i.relam WHERE n.nspname = current_schema() AND i.relkind = 'i' AND a.amname = 'btree'");
    // The list is read to its end and reset before the checks start, as they run on the same
    // connection.
    std::vector<std::int64_t> oids;
    while (indexes.step())
        oids.push_back(indexes.integer(0));
    indexes.reset();
    for (const auto oid : oids) {
        try {
            c.query("SELECT bt_index_check(?::oid)").bind(1, oid).run();
        } catch (const PgError&) {
            // A damaged index adds one however much is wrong with it, and the remaining indexes
            // are still checked.
            ++problems;
        }
    }
    return problems;
}

}  // namespace

// An empty result means the check could not be run, with the reason in why; 0 means it ran and
// found nothing. On success why is left untouched.
std::optional<std::size_t> integrityProblems(const std::string& location, std::string& why) {
    try {
        return Store::isPostgresLocation(location) ? postgresProblems(location) : sqliteProblems(location);
    } catch (const std::exception& e) {
        why = e.what();
        return std::nullopt;
    }
}

}  // namespace ingest
