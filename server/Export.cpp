/*
 * Exports events, scores and survey answers, each from one SQL query into one CSV or JSON Lines
 * file. exportData() pairs each query with a list of columns and hands both to writeTable(), which
 * reads the rows one at a time, converts each value by its column's Kind and commits the file
 * after the last row. Query and column list are tied together by position alone, so a change to
 * one needs the same change in the other.
 */
#include "server/Export.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "server/CsvField.h"
#include "server/ExportFolder.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

// How a value is read and written. Time is an integer in the database and ISO text in the export;
// Json is stored as text and becomes a nested value in JSON Lines.
enum class Kind { Integer, Real, Text, Time, Json };

// The name is the one the export shows, which may differ from the column in the query: a.kind is
// exported as player_kind.
struct Column {
    const char* name;
    Kind kind;
};

// Writes one query's rows to a file in the chosen format; returns the row count.
std::int64_t writeTable(Connection& c, const std::string& sql, std::optional<std::int64_t> gameId,
                        const std::vector<Column>& columns, ExportFormat format, ExportFolder::File out) {
    std::string line;
    // Only CSV needs a heading row; in JSON Lines each object carries the column names itself. The
    // heading is written before the query runs, so a table without rows still gets it.
    if (format == ExportFormat::Csv) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            line += (i ? "," : "") + std::string(columns[i].name);
        line += "\r\n";
        out.put(line);
    }
    auto& q = c.query(sql);
    // Game 7 binds (7, 1). Without a game it binds (-1, 0): the test ?2 = 0 is then true for each
    // row, and the -1 has no effect.
    q.bind(1, gameId ? *gameId : -1).bind(2, gameId ? 1 : 0);
    std::int64_t rows = 0;
    while (q.step()) {
        ++rows;
        line.clear();
        // The ordered kind keeps the keys in the order of the columns; plain nlohmann::json would
        // sort them by name.
        nlohmann::ordered_json object;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int col = static_cast<int>(i);
            const auto& column = columns[i];
            std::string text;
            nlohmann::ordered_json value;
            // For a null both variables stay as they are: an empty field in CSV, null in JSON
            // Lines. In CSV a null therefore looks the same as an empty text.
            if (!q.isNull(col)) {
                switch (column.kind) {
                    case Kind::Integer:
                        value = q.integer(col);
                        text = std::to_string(q.integer(col));
                        break;
                    case Kind::Real:
                        value = q.real(col);
                        text = numberText(q.real(col));
                        break;
                    case Kind::Text:
                        text = q.text(col);
                        value = text;
                        break;
                    case Kind::Time:
                        text = isoTime(q.integer(col));
                        value = text;
                        break;
                    case Kind::Json:
                        text = q.text(col);
                        // Parsed so that the value nests: the stored text {"a":1} appears as an
                        // object, not as a quoted string. Text that does not parse is kept as a
                        // plain string, so the row is not lost. CSV takes the stored text either
                        // way.
                        value = nlohmann::ordered_json::parse(text, nullptr, false);
                        if (value.is_discarded()) value = text;
                        break;
                }
            }
            if (format == ExportFormat::Csv) {
                if (i) line += ',';
                // Text and Json columns may hold what players sent, so they count as outside text.
                // Numbers and times do not: a score of -5 stays -5, while a user name -5 becomes
                // "'-5".
                line += csvField(text, column.kind == Kind::Text || column.kind == Kind::Json);
            } else {
                object[column.name] = value;
            }
        }
        // dump() without an indent escapes line breaks inside strings, so one row is exactly one
        // line.
        if (format == ExportFormat::Csv)
            line += "\r\n";
        else
            line += object.dump() + '\n';
        out.put(line);
    }
    // An exception from reading or writing a row leaves the function before this, so a file with
    // only some of its rows is not committed.
    out.commit();
    return rows;
}

// Every query takes (?1 = game id, ?2 = 1 to filter by it).
const char* kEvents = R"sql(
SELECT e.id, e.game_id, e.account_id, a.kind, a.user_name, a.anon_id, a.universal_id, e.session_id, e.received_at,
       e.timestamp, e.level_time, e.level, e.event_id, e.actor, e.position_x, e.position_y, e.position_z,
       e.record, e.sub_events, e.request_hash
FROM events e JOIN accounts a ON a.id = e.account_id
WHERE ?2 = 0 OR e.game_id = ?1 ORDER BY e.id)sql";

// Within a game and tag the best score comes first. Equal scores go by the earlier time and then
// by account, so the order of ties does not change from one export to the next.
const char* kScores = R"sql(
SELECT s.game_id, s.account_id, a.kind, a.user_name, a.anon_id, a.universal_id, s.tag, s.score, s.achieved_at,
       s.session_id, s.request_hash
FROM scores s JOIN accounts a ON a.id = s.account_id
WHERE ?2 = 0 OR s.game_id = ?1 ORDER BY s.game_id, s.tag, s.score DESC, s.achieved_at, s.account_id)sql";

// The question is joined with LEFT JOIN, so an answer whose question has no row in
// survey_questions is still exported, with an empty question_type.
const char* kAnswers = R"sql(
SELECT r.id, v.game_id, v.id, v.tag, i.id, i.account_id, a.user_name, a.universal_id, r.question_id, q.type,
       r.answer, r.skip, r.answered_at, r.request_hash
FROM survey_answers r JOIN survey_instances i ON i.id = r.instance_id JOIN surveys v ON v.id = i.survey_id
JOIN accounts a ON a.id = i.account_id
LEFT JOIN survey_questions q ON q.survey_id = v.id AND q.question_id = r.question_id
WHERE ?2 = 0 OR v.game_id = ?1 ORDER BY r.id)sql";

}  // namespace

// Without a gameId the rows of all games are exported. The returned counts are the rows written to
// each file, without the CSV heading.
ExportCounts exportData(Store& db, ExportFormat format, const std::string& outDir,
                        std::optional<std::int64_t> gameId, bool groupReadable) {
    const ExportFolder folder(outDir, groupReadable);
    const std::string ext = format == ExportFormat::Csv ? ".csv" : ".jsonl";
    // The three tables are written inside one read() call, on the same connection. An exception in
    // a later table ends the export, but files already committed by then have been through their
    // commit().
    return db.read([&](Connection& c) {
        ExportCounts counts;
        // The entries follow the SELECT list of kEvents one for one. A Kind that does not fit
        // would read the value with the wrong accessor, and a swapped pair would put values under
        // the wrong name.
        counts.events = writeTable(c, kEvents, gameId,
                                   {{"event_row", Kind::Integer},  {"game_id", Kind::Integer},
                                    {"account_id", Kind::Integer}, {"player_kind", Kind::Text},
                                    {"user_name", Kind::Text},     {"anonymous_user_id", Kind::Integer},
                                    {"universal_id", Kind::Text},  {"session_id", Kind::Integer},
                                    {"received_at", Kind::Time},   {"timestamp", Kind::Real},
                                    {"level_time", Kind::Real},    {"level", Kind::Integer},
                                    {"event_id", Kind::Integer},   {"actor", Kind::Text},
                                    {"position_x", Kind::Real},    {"position_y", Kind::Real},
                                    {"position_z", Kind::Real},    {"record", Kind::Json},
                                    {"sub_events", Kind::Json},    {"request_hash", Kind::Text}},
                                   format, folder.create("events" + ext));
        counts.scores = writeTable(c, kScores, gameId,
                                   {{"game_id", Kind::Integer},
                                    {"account_id", Kind::Integer},
                                    {"player_kind", Kind::Text},
                                    {"user_name", Kind::Text},
                                    {"anonymous_user_id", Kind::Integer},
                                    {"universal_id", Kind::Text},
                                    {"tag", Kind::Text},
                                    {"score", Kind::Real},
                                    {"achieved_at", Kind::Time},
                                    {"session_id", Kind::Integer},
                                    {"request_hash", Kind::Text}},
                                   format, folder.create("scores" + ext));
        // Answers are exported as Text, not Json, so in JSON Lines an answer stays a string even
        // when it looks like a number or a list.
        counts.answers = writeTable(c, kAnswers, gameId,
                                    {{"answer_row", Kind::Integer},
                                     {"game_id", Kind::Integer},
                                     {"survey_id", Kind::Integer},
                                     {"survey_tag", Kind::Text},
                                     {"survey_instance_id", Kind::Integer},
                                     {"account_id", Kind::Integer},
                                     {"user_name", Kind::Text},
                                     {"universal_id", Kind::Text},
                                     {"question_id", Kind::Text},
                                     {"question_type", Kind::Text},
                                     {"answer", Kind::Text},
                                     {"skip", Kind::Integer},
                                     {"answered_at", Kind::Time},
                                     {"request_hash", Kind::Text}},
                                    format, folder.create("survey_answers" + ext));
        return counts;
    });
}

}  // namespace nimbrel::server
