#pragma once
// Export of the study data as files for R or pandas, one file per table, in CSV (RFC 4180, a
// header row, UTF-8) or JSON Lines (one object per line).
//
// In CSV a text cell from the players (names, answers, records) that starts with =, +, -, @, TAB
// or CR is written with a ' in front, inside its quotes, so that a spreadsheet shows it as text
// instead of running it as a formula; a text that starts with ' gets one more too. So a text cell
// that starts with ' reads back as the sent text once that one ' is taken off. JSON Lines holds
// every text exactly as sent.
//
// The files are 0600 (0640 with groupReadable) in a folder that is made 0700 (0750) when missing;
// see ExportFolder.h.
//
// events.csv / events.jsonl, one row per gameplay record:
//   event_row          row number in the store (increases with arrival)
//   game_id            the game's id
//   account_id         the player's account number
//   player_kind        "registered" or "anonymous"
//   user_name          registered player's name (empty for anonymous players)
//   anonymous_user_id  anonymous player's id (empty for registered players)
//   universal_id       the player's UniversalID
//   session_id         the login session that sent the record
//   received_at        server time of arrival, ISO 8601 UTC with microseconds
//   timestamp          the record's Timestamp (UTC seconds, corrected by the login's clock delta)
//   level_time         seconds of play in the game when the event happened
//   level              level number
//   event_id           event code
//   actor              actor name (usually empty)
//   position_x, position_y, position_z   positions sent with the record (empty when not sent)
//   record             the record object (the Data member) as JSON text; in JSON Lines an object
//   sub_events         the SubEvents list as JSON text; in JSON Lines a list
//   request_hash       SHA-256 (hex) of the request's Data text as the server received it
//
// scores.csv / scores.jsonl, the best score per player and tag:
//   game_id, account_id, player_kind, user_name, anonymous_user_id, universal_id, tag, score,
//   achieved_at (ISO 8601 UTC), session_id, request_hash (of the request that set the score)
//
// survey_answers.csv / survey_answers.jsonl, one row per answer:
//   answer_row, game_id, survey_id, survey_tag, survey_instance_id, account_id, user_name,
//   universal_id, question_id, question_type, answer (text), skip (0 or 1), answered_at (ISO 8601 UTC),
//   request_hash (of the request that sent the answer)

#include <cstdint>
#include <optional>
#include <string>

#include "server/Store.h"

namespace nimbrel::server {

enum class ExportFormat { Csv, JsonLines };

struct ExportCounts {
    std::int64_t events = 0;
    std::int64_t scores = 0;
    std::int64_t answers = 0;
};

// Writes the three files into folder outDir, limited to one game when given. Throws
// std::runtime_error when the folder cannot be used or a file cannot be written.
ExportCounts exportData(Store& db, ExportFormat format, const std::string& outDir,
                        std::optional<std::int64_t> gameId, bool groupReadable = false);

}  // namespace nimbrel::server
