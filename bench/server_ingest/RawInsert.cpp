/*
 * Measures how fast event rows go into a fresh store when no server is in between. It first writes
 * the game, account and session that the events refer to, then prepares every row in memory, and
 * only then times one write that inserts them all.
 */
#include "RawInsert.h"

#include <chrono>
#include <string>
#include <vector>

#include "Records.h"
#include "Study.h"
#include "server/Store.h"

namespace ingest {

double rawInsertRate(const std::filesystem::path& dir, std::size_t rows) {
    using namespace nimbrel::server;
    auto db = Store::open((dir / "raw.sqlite").string(), Store::Mode::CreateIfMissing);
    db->write([](Connection& c) {
        c.query("INSERT INTO games(id, game_key, created_at) VALUES(?, ?, 0)")
            .bind(1, kGameId)
            .bind(2, kGameKey)
            .run();
        // Account 1 and session 1 are the ids written as literals in the events INSERT below.
        c.exec(
            "INSERT INTO accounts(id, game_id, kind, universal_id, created_at) VALUES(1, 18, 'anonymous', "
            "'u', 0);"
            "INSERT INTO sessions(id, account_id, key_hash, state, started_at, last_seen_at) "
            "VALUES(1, 1, 'h', 'live', 0, 0)");
    });
    // The rows the server would store for the same records: built before the clock starts.
    struct Row {
        double timestamp, levelTime;
        std::int64_t eventId;
        std::string record;
    };
    std::vector<Row> prepared;
    prepared.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const auto r = gameLogRecord(static_cast<std::int64_t>(i));
        // r is const, so operator[] cannot add a missing key: gameLogRecord must supply all four.
        // Only the inner Data object becomes the record text, and it carries the BenchId.
        prepared.push_back({r["Timestamp"].get<double>(), r["LevelTime"].get<double>(),
                            r["EventID"].get<std::int64_t>(), r["Data"].dump()});
    }
    const auto start = std::chrono::steady_clock::now();
    // One write call spans the whole loop; a call per row would measure something else.
    db->write([&](Connection& c) {
        for (std::size_t i = 0; i < prepared.size(); ++i) {
            const Row& row = prepared[i];
            c.query(
                 "INSERT INTO events(game_id, account_id, session_id, received_at, timestamp, level_time, "
                 "level, event_id, actor, position_x, position_y, position_z, record, sub_events) "
                 "VALUES(?,1,1,?,?,?,1,?,NULL,300.25,410.5,NULL,?,NULL)")
                .bind(1, kGameId)
                .bind(2, static_cast<std::int64_t>(i))
                .bind(3, row.timestamp)
                .bind(4, row.levelTime)
                .bind(5, row.eventId)
                .bind(6, row.record)
                .run();
        }
    });
    // The clock is read after write returns, so its closing work counts too.
    return static_cast<double>(rows) /
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace ingest
