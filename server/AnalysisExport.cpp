/*
 * Exports the store as flat tables for analysis: events, games, sessions, players and survey
 * answers, plus a copy of the codebook. Each writer runs one SQL query, turns its columns into
 * Cells and passes them row by row to a TableWriter, whose finish() gives the count that is
 * reported. Events are the involved case: the codebook decides their columns, and the same pass
 * over them pieces together the games. That depends on events arriving in id order, because a game
 * is whatever lies between an account's start and end records.
 */
#include "server/AnalysisExport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

#include "server/Codebook.h"
#include "server/ExportFolder.h"
#include "server/TableWriter.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

// Ordered, so that a record's actor list is written as it came.
using json = nlohmann::ordered_json;

// Every query takes (?1 = game id, ?2 = 1 to filter by it).
const char* kEvents = R"sql(
SELECT e.id, e.game_id, e.account_id, a.kind, a.user_name, a.anon_id, e.session_id, e.received_at, e.timestamp,
       e.level_time, e.event_id, e.position_x, e.position_y, e.record
FROM events e JOIN accounts a ON a.id = e.account_id
WHERE ?2 = 0 OR e.game_id = ?1 ORDER BY e.id)sql";

// The game filter goes through the account here, not through the session.
const char* kSessions = R"sql(
SELECT s.id, s.account_id, a.user_name, a.kind, s.platform, s.started_at, s.last_seen_at, s.state, s.continues_session
FROM sessions s JOIN accounts a ON a.id = s.account_id
WHERE ?2 = 0 OR a.game_id = ?1 ORDER BY s.id)sql";

const char* kPlayers = R"sql(
SELECT a.id, a.game_id, a.kind, a.user_name, a.anon_id, a.universal_id, a.created_at
FROM accounts a WHERE ?2 = 0 OR a.game_id = ?1 ORDER BY a.id)sql";

// The LEFT JOIN keeps an answer whose question has no row in survey_questions; its type is then an
// empty cell. With a plain join the answer would vanish from the export.
const char* kAnswers = R"sql(
SELECT r.id, v.game_id, v.id, v.tag, i.id, i.account_id, a.user_name, r.question_id, q.type, r.answer, r.skip,
       r.answered_at
FROM survey_answers r JOIN survey_instances i ON i.id = r.instance_id JOIN surveys v ON v.id = i.survey_id
JOIN accounts a ON a.id = i.account_id
LEFT JOIN survey_questions q ON q.survey_id = v.id AND q.question_id = r.question_id
WHERE ?2 = 0 OR v.game_id = ?1 ORDER BY r.id)sql";

// Binds the filter and returns the statement before its first step. The separate 0 or 1 flag is
// needed because 0 is a valid game id; with the flag at 0 the -1 is never compared to decide a
// row.
Statement& run(Connection& c, const char* sql, std::optional<std::int64_t> gameId) {
    auto& q = c.query(sql);
    q.bind(1, gameId ? *gameId : -1).bind(2, gameId ? 1 : 0);
    return q;
}

// A database NULL becomes an empty cell, so a missing value isn't mistaken for 0. The two
// functions below do the same for reals and texts.
Cell integerOr(Statement& q, int col) {
    if (q.isNull(col)) return std::monostate{};
    return q.integer(col);
}
Cell realOr(Statement& q, int col) {
    if (q.isNull(col)) return std::monostate{};
    return q.real(col);
}
Cell textOr(Statement& q, int col) {
    if (q.isNull(col)) return std::monostate{};
    return q.text(col);
}
Cell secondsAsTime(Statement& q, int col) {
    if (q.isNull(col)) return std::monostate{};
    // isoTime takes microseconds, while these columns hold seconds: 5 is passed as 5000000.
    return isoTime(q.integer(col) * 1000000);
}

// A number written as text ("12", "-2.5"), if the whole text is one.
std::optional<double> numberIn(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    // from_chars also accepts "inf" and "nan", hence the isfinite test. Comparing `at` with the
    // end refuses trailing characters, as in "12 " or "12px".
    if (ec != std::errc() || at != end || text.empty() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A value as the codebook's type says; a value that is not of that type keeps its text, so that
// nothing is lost (the column then shows it).
Cell typed(const std::string& type, const json& v) {
    if (v.is_null()) return std::monostate{};
    if (type == "integer" || type == "number") {
        std::optional<double> number;
        if (v.is_number()) number = v.get<double>();
        if (v.is_string()) number = numberIn(v.get<std::string>());
        if (number) {
            // Below 9.0e15, just under 2^53, a double holds each whole number exactly, so the
            // conversion loses nothing. For type "integer", "12" becomes the integer 12, "12.5"
            // stays the real 12.5, and "abc" falls through and stays text.
            if (type == "integer" && std::trunc(*number) == *number && std::fabs(*number) < 9.0e15)
                return static_cast<std::int64_t>(*number);
            return *number;
        }
    }
    if (v.is_string()) return v.get<std::string>();
    // Booleans, arrays and objects are written as their JSON text, for example true.
    return v.dump();
}

// The key=value pairs of a Data text, in order.
std::vector<std::pair<std::string, std::string>> pairsOf(const std::string& text) {
    // A part without "=" becomes a key with an empty value, and so does an empty part: "a=1||b"
    // gives (a, 1), ("", "") and (b, ""). A "|" at the very end adds nothing, since the loop stops
    // there.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = std::min(text.find('|', at), text.size());
        const std::string part = text.substr(at, end - at);
        const auto eq = part.find('=');
        if (eq == std::string::npos)
            pairs.emplace_back(part, "");
        else
            pairs.emplace_back(part.substr(0, eq), part.substr(eq + 1));
        at = end + 1;
    }
    return pairs;
}

// A game while its records arrive.
struct Game {
    // startRow is the id of the start event and later the sort key; `number` counts the account's
    // games from 1.
    std::int64_t startRow = 0, gameId = 0, accountId = 0, number = 0, sessionId = 0, records = 0;
    Cell userName, kind;
    double startedAt = 0, endedAt = 0, levelTime = 0;
    // Cells, so that a game whose records never carry one of these values shows an empty field and
    // not 0.
    Cell score, matings, tutorial;
    // Stays in place unless an end record arrives.
    std::string outcome = "unfinished";
    Cell newHighscore;
};

Cell isoOfSeconds(double seconds) {
    // Rounds because the product can land just below the whole microsecond, which a plain cast
    // would cut to the one before.
    return isoTime(static_cast<std::int64_t>(std::llround(seconds * 1e6)));
}

std::int64_t writeGames(std::vector<Game> games, ExportFormat format, const ExportFolder& folder,
                        const std::string& name) {
    // Games come in the order they were closed, with those never closed last. Sorting by start
    // event puts them in the order they began.
    std::sort(games.begin(), games.end(),
              [](const Game& a, const Game& b) { return a.startRow < b.startRow; });
    TableWriter out(folder, name, format,
                    {"game_row", "game_id", "account_id", "user_name", "player_kind", "game_number",
                     "session_id", "started_at", "ended_at", "length_s", "score", "multiplier", "final_score",
                     "matings", "outcome", "new_highscore", "tutorial", "records"});
    std::int64_t row = 0;
    for (const Game& g : games) {
        Cell multiplier, finalScore;
        // The multiplier is matings plus one: a score of 50 with 2 matings gives multiplier 3 and
        // final score 150. If matings is empty or not an integer, both cells stay empty; an
        // integer score keeps an integer result.
        if (const auto* m = std::get_if<std::int64_t>(&g.matings)) {
            multiplier = *m + 1;
            if (const auto* s = std::get_if<std::int64_t>(&g.score)) finalScore = *s * (*m + 1);
            if (const auto* s = std::get_if<double>(&g.score)) finalScore = *s * static_cast<double>(*m + 1);
        }
        // game_row is a fresh count from 1 in the sorted order, so it belongs to this export and
        // is no database id.
        out.row({++row, g.gameId, g.accountId, g.userName, g.kind, g.number, g.sessionId,
                 isoOfSeconds(g.startedAt), isoOfSeconds(g.endedAt), g.levelTime, g.score, multiplier,
                 finalScore, g.matings, g.outcome, g.newHighscore, g.tutorial, g.records});
    }
    return out.finish();
}

struct EventsResult {
    std::int64_t events = 0, games = 0;
};

EventsResult writeEvents(Connection& c, ExportFormat format, const ExportFolder& folder,
                         const std::string& ext, std::optional<std::int64_t> gameId) {
    const Codebook& book = builtInCodebook();
    std::vector<const CodebookField*> recordFields;
    // These two keys are left out because they are structured and get columns of their own further
    // on.
    for (const auto& f : book.record)
        if (f.key != "ActorPositions" && f.key != "Data") recordFields.push_back(&f);
    std::vector<std::string> columns = {"event_row",  "game_id",           "account_id", "player_kind",
                                        "user_name",  "anonymous_user_id", "session_id", "received_at",
                                        "timestamp",  "level_time",        "event_id",   "event_name",
                                        "position_x", "position_y"};
    for (const auto* f : recordFields)
        columns.push_back(columnNameOf(f->key));
    columns.push_back("actor_count");
    columns.push_back("actor_positions");
    std::map<std::string, std::size_t> dataColumn;
    for (const auto& f : book.data) {
        // The index is taken before the push, so it is the position the new column is about to
        // occupy.
        dataColumn[f.key] = columns.size();
        columns.push_back("data_" + columnNameOf(f.key));
    }
    // Must remain the last column: leftover pairs are stored through row.back().
    columns.push_back("data_other");
    TableWriter out(folder, "events_flat" + ext, format, columns);

    // Events of different players interleave, so each account has its own open game, one at most.
    std::map<std::int64_t, Game> open;  // by account
    // Kept apart from `open` so that numbering continues after a game closes.
    std::map<std::int64_t, std::int64_t> gamesOf;
    std::vector<Game> games;
    constexpr int start = 1;  // level_start and level_end: the codebook's first two events
    constexpr int end = 2;
    auto& q = run(c, kEvents, gameId);
    while (q.step()) {
        const std::int64_t eventId = q.integer(10);
        const CodebookEvent* event = book.event(static_cast<int>(eventId));
        // With exceptions off, unreadable JSON gives a discarded value, which is not an object and
        // so becomes an empty one below. The event still gets its row, filled from the database
        // columns.
        json record = q.isNull(13) ? json::object() : json::parse(q.text(13), nullptr, false);
        if (!record.is_object()) record = json::object();
        // The first fourteen cells, in the order of the fixed column names above; a change to one
        // list needs the same change in the other.
        std::vector<Cell> row = {q.integer(0),  q.integer(1),
                                 q.integer(2),  textOr(q, 3),
                                 textOr(q, 4),  integerOr(q, 5),
                                 q.integer(6),  isoTime(q.integer(7)),
                                 q.real(8),     q.real(9),
                                 eventId,       event ? Cell(event->name) : Cell(std::string("unknown")),
                                 realOr(q, 11), realOr(q, 12)};
        for (const auto* f : recordFields)
            row.push_back(record.contains(f->key) ? typed(f->type, record[f->key]) : Cell{});
        const json actors = record.value("ActorPositions", json::array());
        // Absent or non-array positions count as 0 actors.
        row.push_back(static_cast<std::int64_t>(actors.is_array() ? actors.size() : 0));
        row.push_back(actors);
        // Fills the data columns and data_other with empty cells, so the loop below can assign by
        // index and keys that don't occur stay empty.
        row.resize(columns.size());
        std::string other;
        const auto dataText = record.value("Data", std::string());
        std::map<std::string, std::string> data;
        for (const auto& [key, value] : pairsOf(dataText)) {
            // If a key is repeated, its last value wins, here and in its column.
            data[key] = value;
            const auto column = dataColumn.find(key);
            if (column == dataColumn.end()) {
                // Pairs the codebook doesn't know are joined again with "|", repeats included. A
                // part that had no "=" gains one: "x" comes out as "x=".
                other += (other.empty() ? "" : "|") + key + "=" + value;
                continue;
            }
            // The value is always text at this point; typed turns it into a number where the
            // codebook asks for one, so "12" in an integer field is stored as 12.
            row[column->second] = typed(book.dataField(key)->type, value);
        }
        if (!other.empty()) row.back() = other;
        out.row(row);

        // The player's game: a start record opens one (closing any left open), an end record
        // closes it, and every record in between is counted in it.
        const std::int64_t account = q.integer(2);
        if (eventId == start) {
            if (auto it = open.find(account); it != open.end()) {
                // The abandoned game keeps its outcome "unfinished", and its end is the last
                // record seen before this one.
                games.push_back(it->second);
                open.erase(it);
            }
            Game g;
            g.startRow = q.integer(0);
            g.gameId = q.integer(1);
            g.accountId = account;
            // A new map entry starts at 0, so the account's first game gets number 1.
            g.number = ++gamesOf[account];
            g.sessionId = q.integer(6);
            g.userName = textOr(q, 4);
            g.kind = textOr(q, 3);
            g.startedAt = q.real(8);
            g.tutorial = record.contains("Tutorial") ? typed("integer", record["Tutorial"]) : Cell{};
            open[account] = g;
        }
        // Looked up after the start branch, so the start record itself counts as the first record
        // of its game and sets its first end time.
        const auto it = open.find(account);
        if (it == open.end()) continue;  // records before any start record (none in a whole export)
        Game& g = it->second;
        ++g.records;
        // Overwritten by each record, like the level time, score and matings below; the last
        // record that carries a value decides it.
        g.endedAt = q.real(8);
        g.levelTime = q.real(9);
        if (record.contains("Score")) g.score = typed("integer", record["Score"]);
        if (record.contains("Mate")) g.matings = typed("integer", record["Mate"]);
        if (eventId == end) {
            // "unknown" means the game ended without naming an outcome, as opposed to
            // "unfinished", where no end record came.
            g.outcome = data.count("Outcome") ? data["Outcome"] : "unknown";
            g.newHighscore = data.count("Highscore") ? typed("integer", data["Highscore"]) : Cell{};
            games.push_back(g);
            open.erase(it);
        }
    }
    // Games still open after the last event are exported too, with what is known of them so far.
    for (auto& [account, g] : open)
        games.push_back(g);
    EventsResult result;
    result.events = out.finish();
    result.games = writeGames(std::move(games), format, folder, "games" + ext);
    return result;
}

std::int64_t writeSessions(Connection& c, ExportFormat format, const ExportFolder& folder,
                           const std::string& name, std::optional<std::int64_t> gameId) {
    TableWriter out(folder, name, format,
                    {"session_id", "account_id", "user_name", "player_kind", "platform", "logged_in_at",
                     "last_seen_at", "state", "continues_session"});
    // Cells must follow the header's order, which here matches the SELECT list column by column.
    auto& q = run(c, kSessions, gameId);
    while (q.step())
        out.row({q.integer(0), q.integer(1), textOr(q, 2), textOr(q, 3), textOr(q, 4), secondsAsTime(q, 5),
                 secondsAsTime(q, 6), textOr(q, 7), integerOr(q, 8)});
    return out.finish();
}

std::int64_t writePlayers(Connection& c, ExportFormat format, const ExportFolder& folder,
                          const std::string& name, std::optional<std::int64_t> gameId) {
    TableWriter out(folder, name, format,
                    {"account_id", "game_id", "player_kind", "user_name", "anonymous_user_id", "universal_id",
                     "enrolled_at"});
    auto& q = run(c, kPlayers, gameId);
    while (q.step())
        out.row({q.integer(0), q.integer(1), textOr(q, 2), textOr(q, 3), integerOr(q, 4), textOr(q, 5),
                 secondsAsTime(q, 6)});
    return out.finish();
}

std::int64_t writeAnswers(Connection& c, ExportFormat format, const ExportFolder& folder,
                          const std::string& name, std::optional<std::int64_t> gameId) {
    TableWriter out(folder, name, format,
                    {"answer_row", "game_id", "survey_id", "survey_tag", "survey_instance_id", "account_id",
                     "user_name", "question_id", "question_type", "answer", "skipped", "answered_at"});
    auto& q = run(c, kAnswers, gameId);
    while (q.step()) {
        // A skipped question gets an empty answer and a 1 in its own column, which tells it apart
        // from an answer given as empty text. The answer time goes to isoTime unscaled, unlike the
        // session times.
        const bool skipped = q.integer(10) != 0;
        out.row({q.integer(0), q.integer(1), q.integer(2), textOr(q, 3), q.integer(4), q.integer(5),
                 textOr(q, 6), textOr(q, 7), textOr(q, 8), skipped ? Cell{} : textOr(q, 9),
                 std::int64_t{skipped ? 1 : 0}, isoTime(q.integer(11))});
    }
    return out.finish();
}

}  // namespace

// Puts "_" before a capital that follows a lower-case letter or digit, then lowers everything:
// "LevelTime" gives level_time, "UserID" gives user_id, and "Player2Score" gives player2_score. A
// run of capitals is not split, so "XMLData" becomes xmldata.
std::string columnNameOf(const std::string& key) {
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // The character functions are undefined for negative values, so bytes go through unsigned
        // char first.
        const unsigned char ch = static_cast<unsigned char>(key[i]);
        const bool afterLower = i > 0 && (std::islower(static_cast<unsigned char>(key[i - 1])) ||
                                          std::isdigit(static_cast<unsigned char>(key[i - 1])));
        if (std::isupper(ch) && afterLower) out += '_';
        out += static_cast<char>(std::tolower(ch));
    }
    return out;
}

AnalysisCounts exportAnalysis(Store& db, ExportFormat format, const std::string& outDir,
                              std::optional<std::int64_t> gameId, bool groupReadable) {
    const ExportFolder folder(outDir, groupReadable);
    const std::string ext = format == ExportFormat::Csv ? ".csv" : ".jsonl";
    // The five tables are read within one db.read call, over the same connection.
    return db.read([&](Connection& c) {
        AnalysisCounts counts;
        // Yields two of the counts, because games are derived from the events and have no query of
        // their own.
        const auto events = writeEvents(c, format, folder, ext, gameId);
        counts.events = events.events;
        counts.games = events.games;
        counts.sessions = writeSessions(c, format, folder, "sessions" + ext, gameId);
        counts.players = writePlayers(c, format, folder, "players" + ext, gameId);
        counts.answers = writeAnswers(c, format, folder, "survey_answers_flat" + ext, gameId);
        writeCodebookCopies(folder, format == ExportFormat::Csv ? CodebookFormat::Csv : CodebookFormat::Json);
        return counts;
    });
}

}  // namespace nimbrel::server
