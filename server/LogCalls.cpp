// "game_log": one gameplay record per request, stored with its session and acknowledged only
// once durable.

#include "server/Handlers.h"
#include "server/Params.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

// Applies to Data and to SubEvents separately and counts the re-serialised text: 65536 bytes still
// pass, 65537 are refused, so one request can carry up to 128 KiB of JSON.
constexpr std::size_t kMaxRecordBytes = 64 * 1024;

}  // namespace

// Both switches are tested before any parameter is read, so a game with logging off answers 503
// even to a malformed request. Later, a bad parameter leaves by ParamError before the row is
// built. The call must carry a session, as it is dereferenced here and in the row.
Answer logEvent(Services& s, const Call& call) {
    if (!call.game.loggingEnabled) return Answer::fail(503, "Game logging is disabled for this game.");
    if (call.session->anonymous && !call.game.anonLoggingEnabled)
        return Answer::fail(503, "Anonymous game logging is disabled for this game.");
    const Params p(call.params, {"Timestamp", "LevelTime", "Level", "EventID", "Actor", "PositionX",
                                 "PositionY", "PositionZ", "Data", "SubEvents"});
    // The dereference relies on the final true: a missing member then throws instead of giving
    // nullopt. The optional members below stay optionals and are bound as such.
    const double timestamp = *p.number("Timestamp", true);
    const double levelTime = *p.number("LevelTime", true);
    const auto level = *p.integer("Level", INT32_MIN, INT32_MAX, true);
    const auto eventId = *p.integer("EventID", INT32_MIN, INT32_MAX, true);
    const auto actor = p.text("Actor", 64);
    const auto x = p.number("PositionX");
    const auto y = p.number("PositionY");
    const auto z = p.number("PositionZ");
    const auto record = p.json("Data", nlohmann::json::value_t::object, kMaxRecordBytes);
    const auto subEvents = p.json("SubEvents", nlohmann::json::value_t::array, kMaxRecordBytes);

    // The job owns its values: its write may run after this function has returned (see once()).
    static const RowSql sql("events", {"game_id", "account_id", "session_id", "received_at", "timestamp",
                                       "level_time", "level", "event_id", "actor", "position_x", "position_y",
                                       "position_z", "record", "sub_events", "request_hash"});
    // The binder fills fifteen placeholders starting at first, in the order of the column list
    // above; a new column needs the same position in both. received_at is read from the clock when
    // the binder runs.
    RowInsert row{sql, [gameId = call.game.id, accountId = call.session->accountId,
                        sessionId = call.session->id, dataHash = call.dataHash, timestamp, levelTime, level,
                        eventId, actor, x, y, z, record, subEvents](Statement& q, int first) {
                      q.bind(first, gameId)
                          .bind(first + 1, accountId)
                          .bind(first + 2, sessionId)
                          .bind(first + 3, nowMicros())
                          .bind(first + 4, timestamp)
                          .bind(first + 5, levelTime)
                          .bind(first + 6, level)
                          .bind(first + 7, eventId)
                          .bind(first + 8, actor)
                          .bind(first + 9, x)
                          .bind(first + 10, y)
                          .bind(first + 11, z)
                          .bind(first + 12, record)
                          .bind(first + 13, subEvents)
                          .bind(first + 14, dataHash);
                  }};
    return onceInsert(s, call, std::move(row));
}

}  // namespace nimbrel::server
