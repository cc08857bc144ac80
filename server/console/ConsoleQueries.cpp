/*
 * Reads the store for the console's pages: live activity, players, their games, scores and survey
 * answers, and one game as JSON for the replay. Each query function does its work in one db.read
 * callback and copies the rows into plain values before it returns. Played games are rebuilt from
 * the event rows, with level start and level end as borders; gamesOf and replayJson each apply
 * these rules, so a change to one usually belongs in the other too. Small readers at the top turn
 * missing or malformed record text into empty values.
 */
#include "server/console/ConsoleQueries.h"

#include <nlohmann/json.hpp>

#include "server/Codebook.h"

namespace nimbrel::server {
namespace {

using json = nlohmann::json;

constexpr std::int64_t kLevelStart = 1;  // the codebook's level_start and level_end
constexpr std::int64_t kLevelEnd = 2;
// Length of the per-minute series, the current unfinished minute included.
constexpr std::int64_t kMinutesShown = 30;

// The result is an object in every case: NULL, malformed text and JSON of another kind become an
// empty one, so callers can look up keys without a check. The false argument makes parse return a
// discarded value instead of throwing, so one bad row does not fail the whole view.
json recordOf(Statement& q, int col) {
    if (q.isNull(col)) return json::object();
    json record = json::parse(q.text(col), nullptr, false);
    return record.is_object() ? record : json::object();
}

// Takes numbers and strings that are numbers to their last character: 12 and "12.5" count, "12x"
// fails the length test, and "" makes stod throw, which is caught and ends as nullopt.
std::optional<double> numberIn(const json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        try {
            std::size_t used = 0;
            const std::string& s = it->get_ref<const std::string&>();
            const double v = std::stod(s, &used);
            if (used == s.size()) return v;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

// A value that is not a string comes back as its JSON text, so 7 gives "7". A missing key gives an
// empty string.
std::string textIn(const json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

// The value of `key` in a record's Data text ("Outcome=Death|Highscore=0").
std::string dataValue(const std::string& data, std::string_view key) {
    // With the example above and the key Highscore, the first bar is at 13, so the second round
    // starts at 14 and returns "0". A missing key and a key with an empty value both give an empty
    // string.
    std::size_t at = 0;
    while (at <= data.size()) {
        const auto bar = data.find('|', at);
        const std::string_view pair =
            std::string_view(data).substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        const auto eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == key)
            return std::string(pair.substr(eq + 1));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    return {};
}

std::optional<std::int64_t> optionalInteger(Statement& q, int col) {
    if (q.isNull(col)) return std::nullopt;
    return q.integer(col);
}

}  // namespace

// The user name wins over the anonymous id; with neither the result is "anonymous ?".
std::string displayName(const std::optional<std::string>& name,
                        const std::optional<std::int64_t>& anonymousId) {
    if (name) return *name;
    return "anonymous " + (anonymousId ? std::to_string(*anonymousId) : std::string("?"));
}

std::vector<ConsoleGame> consoleGames(Store& db) {
    return db.read([](Connection& c) {
        std::vector<ConsoleGame> games;
        auto& q = c.query("SELECT id, name FROM games ORDER BY id");
        while (q.step())
            games.push_back({q.integer(0), q.text(1)});
        q.reset();
        return games;
    });
}

// Two units of time meet here: events.received_at is compared in microseconds,
// sessions.last_seen_at in seconds. Mixing them up would still run but count the wrong rows.
LiveView liveView(Store& db, std::int64_t nowMicros, std::size_t latestCount) {
    return db.read([&](Connection& c) {
        LiveView v;
        const std::int64_t nowS = nowMicros / 1000000;
        v.minuteNow = nowS / 60;
        auto& online =
            c.query("SELECT COUNT(DISTINCT account_id) FROM sessions WHERE state='live' AND last_seen_at>=?");
        // Online means a live session seen within the last 300 seconds; DISTINCT counts an account
        // with several sessions once.
        online.bind(1, nowS - 300);
        if (online.step()) v.online = online.integer(0);
        online.reset();

        v.perMinute.assign(kMinutesShown, 0);
        // With minuteNow at 1000 the first minute is 971, so index 0 stands for 971 and index 29
        // for the current one. Minutes without events have no row in the result and keep the 0
        // assigned above.
        const std::int64_t firstMinute = v.minuteNow - kMinutesShown + 1;
        auto& perMinute = c.query(
            "SELECT received_at/60000000, COUNT(*) FROM events WHERE received_at>=? GROUP BY "
            "received_at/60000000");
        perMinute.bind(1, firstMinute * 60000000);
        while (perMinute.step()) {
            const std::int64_t at = perMinute.integer(0) - firstMinute;
            // An event stamped later than the current minute would land past the end of the
            // vector, so it is left out.
            if (at >= 0 && at < kMinutesShown)
                v.perMinute[static_cast<std::size_t>(at)] = perMinute.integer(1);
        }
        perMinute.reset();
        // This is a sliding 60 seconds, so it can differ from the last entry of perMinute, which
        // starts at the full minute.
        auto& lastMinute = c.query("SELECT COUNT(*) FROM events WHERE received_at>=?");
        lastMinute.bind(1, nowMicros - 60000000);
        if (lastMinute.step()) v.recordsLastMinute = lastMinute.integer(0);
        lastMinute.reset();

        auto& latest = c.query(
            "SELECT e.id, e.received_at, e.game_id, e.account_id, a.user_name, a.anon_id, e.event_id, "
            "e.level_time, "
            "e.record FROM events e JOIN accounts a ON a.id=e.account_id ORDER BY e.id DESC LIMIT ?");
        latest.bind(1, static_cast<std::int64_t>(latestCount));
        while (latest.step()) {
            LatestRecord r;
            r.row = latest.integer(0);
            r.receivedAt = latest.integer(1);
            r.gameId = latest.integer(2);
            r.accountId = latest.integer(3);
            r.player = displayName(latest.optionalText(4), optionalInteger(latest, 5));
            r.eventId = latest.integer(6);
            r.levelTime = latest.real(7);
            const json record = recordOf(latest, 8);
            r.score = numberIn(record, "Score");
            r.energy = numberIn(record, "Energy");
            v.latest.push_back(std::move(r));
        }
        latest.reset();
        return v;
    });
}

std::optional<Account> accountOf(Store& db, std::int64_t accountId) {
    return db.read([&](Connection& c) -> std::optional<Account> {
        auto& q = c.query(
            "SELECT id, game_id, kind, user_name, anon_id, created_at, disabled_at FROM accounts WHERE id=?");
        q.bind(1, accountId);
        std::optional<Account> a;
        if (q.step())
            a = Account{q.integer(0),          q.integer(1), q.text(2),   q.optionalText(3),
                        optionalInteger(q, 4), q.integer(5), !q.isNull(6)};
        q.reset();
        return a;
    });
}

// One pass in row order, with open holding the game being read. A level start while a game is open
// ends the older one as unfinished, events outside a game are skipped, and a game still open after
// the last row is added at the end.
std::vector<PlayedGame> gamesOf(Store& db, std::int64_t accountId) {
    return db.read([&](Connection& c) {
        std::vector<PlayedGame> games;
        std::optional<PlayedGame> open;
        auto& q = c.query(
            "SELECT id, session_id, timestamp, level_time, event_id, record FROM events WHERE account_id=? "
            "ORDER BY id");
        q.bind(1, accountId);
        while (q.step()) {
            const std::int64_t eventId = q.integer(4);
            if (eventId == kLevelStart) {
                if (open) games.push_back(*open);
                // The record count starts at 0 because the start event goes on to the code below
                // and is counted there: a start, two events and an end give 4.
                open = PlayedGame{q.integer(0), q.integer(1), q.real(2), 0, std::nullopt, 1, "unfinished", 0};
            }
            if (!open) continue;
            const json record = recordOf(q, 5);
            ++open->records;
            // Later events overwrite earlier ones, so the length is the level time of the last
            // event. A record without a Score or Mate leaves the previous value in place.
            open->length = q.real(3);
            if (const auto score = numberIn(record, "Score")) open->score = static_cast<std::int64_t>(*score);
            // The multiplier is one more than Mate: 0 gives 1, 2 gives 3.
            if (const auto mate = numberIn(record, "Mate"))
                open->multiplier = static_cast<std::int64_t>(*mate) + 1;
            if (eventId == kLevelEnd) {
                const std::string outcome = dataValue(textIn(record, "Data"), "Outcome");
                // "unknown" means that the end event named no outcome, unlike "unfinished", where
                // no end event came.
                open->outcome = outcome.empty() ? "unknown" : outcome;
                games.push_back(*open);
                open.reset();
            }
        }
        q.reset();
        if (open) games.push_back(*open);
        return games;
    });
}

namespace {

// Reads the columns by position, so both score queries must select the same seven in the same
// order. It also resets the statement for them.
std::vector<ScoreRow> scoreRows(Statement& q) {
    std::vector<ScoreRow> rows;
    while (q.step())
        rows.push_back({q.integer(0), q.integer(1), displayName(q.optionalText(2), optionalInteger(q, 3)),
                        q.text(4), q.real(5), q.integer(6)});
    q.reset();
    return rows;
}

}  // namespace

std::vector<ScoreRow> highScores(Store& db, std::size_t perTag) {
    return db.read([&](Connection& c) {
        // The inner query counts the better rows of the same game and tag, and a row stays if
        // there are fewer than perTag. At equal scores the earlier one is better. Rows equal in
        // score and time do not count against each other: with perTag 2, one 90 and two 80s of the
        // same time all stay, giving three rows.
        auto& q = c.query(
            "SELECT s.game_id, s.account_id, a.user_name, a.anon_id, s.tag, s.score, s.achieved_at FROM "
            "scores s "
            "JOIN accounts a ON a.id=s.account_id WHERE (SELECT COUNT(*) FROM scores b WHERE "
            "b.game_id=s.game_id AND "
            "b.tag=s.tag AND (b.score>s.score OR (b.score=s.score AND b.achieved_at<s.achieved_at)))<? "
            "ORDER BY s.game_id, s.tag, s.score DESC, s.achieved_at, s.account_id");
        q.bind(1, static_cast<std::int64_t>(perTag));
        return scoreRows(q);
    });
}

std::vector<ScoreRow> scoresOf(Store& db, std::int64_t accountId) {
    return db.read([&](Connection& c) {
        auto& q = c.query(
            "SELECT s.game_id, s.account_id, a.user_name, a.anon_id, s.tag, s.score, s.achieved_at FROM "
            "scores s "
            "JOIN accounts a ON a.id=s.account_id WHERE s.account_id=? ORDER BY s.tag");
        q.bind(1, accountId);
        return scoreRows(q);
    });
}

std::vector<AnswerRow> answersOf(Store& db, std::int64_t accountId) {
    return db.read([&](Connection& c) {
        std::vector<AnswerRow> rows;
        // The LEFT JOIN keeps an answer whose question is not listed for its survey; its type is
        // then an empty string.
        auto& q = c.query(
            "SELECT v.tag, r.question_id, COALESCE(t.type, ''), r.answer, r.skip, r.answered_at FROM "
            "survey_answers r "
            "JOIN survey_instances i ON i.id=r.instance_id JOIN surveys v ON v.id=i.survey_id "
            "LEFT JOIN survey_questions t ON t.survey_id=v.id AND t.question_id=r.question_id "
            "WHERE i.account_id=? ORDER BY r.id");
        q.bind(1, accountId);
        while (q.step())
            rows.push_back({q.text(0), q.text(1), q.text(2), q.text(3), q.integer(4) != 0, q.integer(5)});
        q.reset();
        return rows;
    });
}

// Returns one game of the account, from its level start to its level end, or nullopt when startRow
// is not a level start of that account.
std::optional<std::string> replayJson(Store& db, std::int64_t accountId, std::int64_t startRow) {
    const Codebook& book = builtInCodebook();
    return db.read([&](Connection& c) -> std::optional<std::string> {
        auto& q = c.query(
            "SELECT id, event_id, level_time, timestamp, position_x, position_y, record FROM events "
            "WHERE account_id=? AND id>=? ORDER BY id");
        q.bind(1, accountId).bind(2, startRow);
        json records = json::array();
        std::string outcome = "unfinished";
        bool first = true;
        double startedAt = 0;
        while (q.step()) {
            const std::int64_t eventId = q.integer(1);
            // The query takes ids from startRow on, so if that row is missing or belongs to
            // another account, the first result is a later row. Breaking while first is still true
            // leads to the nullopt below.
            if (first && (q.integer(0) != startRow || eventId != kLevelStart)) break;
            // The next game's start ends this one without joining its records, and the outcome
            // stays "unfinished".
            if (!first && eventId == kLevelStart) break;
            if (first) startedAt = q.real(3);
            first = false;
            const json record = recordOf(q, 6);
            const CodebookEvent* event = book.event(static_cast<int>(eventId));
            // A missing position is sent as null, so that it cannot be taken for the point 0, 0.
            json r = {{"t", q.real(2)},
                      {"event", eventId},
                      {"name", event ? event->name : std::string("unknown")},
                      {"x", q.isNull(4) ? json() : json(q.real(4))},
                      {"y", q.isNull(5) ? json() : json(q.real(5))}};
            // Unlike the position, a missing value here leaves its key out of the record.
            for (const auto& [key, name] : {std::pair{"Energy", "energy"},
                                            {"Score", "score"},
                                            {"Distance", "distance"},
                                            {"Mate", "mate"},
                                            {"Speed", "speed"}})
                if (const auto v = numberIn(record, key)) r[name] = *v;
            for (const auto& [key, name] :
                 {std::pair{"State", "state"}, {"ContactActorID", "contact"}, {"Data", "data"}})
                if (const auto t = textIn(record, key); !t.empty()) r[name] = t;
            json actors = json::array();
            if (const auto it = record.find("ActorPositions"); it != record.end() && it->is_array()) {
                for (const auto& a : *it) {
                    if (!a.is_object()) continue;
                    const auto x = numberIn(a, "X"), y = numberIn(a, "Y");
                    // An actor needs both coordinates to be placed; one without them is dropped,
                    // while the record itself stays.
                    if (!x || !y) continue;
                    actors.push_back({{"id", textIn(a, "ActorID")},
                                      {"instance", textIn(a, "InstanceID")},
                                      {"x", *x},
                                      {"y", *y}});
                }
            }
            r["actors"] = std::move(actors);
            records.push_back(std::move(r));
            if (eventId == kLevelEnd) {
                const std::string o = dataValue(textIn(record, "Data"), "Outcome");
                outcome = o.empty() ? "unknown" : o;
                break;
            }
        }
        // The breaks can leave the query partway through its rows, so the reset stands after the
        // loop and before either return.
        q.reset();
        if (first) return std::nullopt;
        const json game = {
            {"account", accountId}, {"start_row", startRow}, {"started_at", startedAt}, {"outcome", outcome}};
        // The -1 writes compact JSON. With the replace handler, dump puts a replacement character
        // where text is not valid UTF-8 instead of throwing.
        return json{{"game", game}, {"records", std::move(records)}}.dump(-1, ' ', false,
                                                                          json::error_handler_t::replace);
    });
}

}  // namespace nimbrel::server
