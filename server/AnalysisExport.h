#pragma once
// Tables made for analysis, written beside the plain export (which stays as it is), in CSV or
// JSON Lines; every column is described in the codebook's terms.
//
// events_flat     one row per gameplay record: the plain columns, event_name, each record field
//                 of the codebook as its own typed column (tutorial, wind, ..., click_y), the
//                 actor list as actor_count and actor_positions (JSON), and each key of the
//                 record's Data text as a data_<key> column typed as the codebook says
//                 (data_other keeps any pair the codebook does not list, as key=value text)
// games           one row per game a player started: game_row, game_id, account_id, user_name,
//                 player_kind, game_number (the player's 1st, 2nd, ... game), session_id (where
//                 it started), started_at, ended_at (ISO 8601 UTC, the game's own clock),
//                 length_s (seconds of play), score (unmultiplied), multiplier, final_score,
//                 matings, outcome (Death, Quit, Restart, or unfinished when no end record came),
//                 new_highscore (0 or 1; empty when unfinished), tutorial (0 or 1), records
// sessions        one row per login: session_id, account_id, user_name, player_kind, platform,
//                 logged_in_at, last_seen_at (ISO 8601 UTC), state, continues_session
// players         one row per account: account_id, game_id, player_kind, user_name,
//                 anonymous_user_id, universal_id, enrolled_at (ISO 8601 UTC)
// survey_answers_flat  as survey_answers, with a skipped answer as a missing value (empty in
//                 CSV, null in JSON) and skipped as 0 or 1
// The game sends no random seed, so games carry none.

#include <cstdint>
#include <optional>
#include <string>

#include "server/Export.h"
#include "server/Store.h"

namespace nimbrel::server {

struct AnalysisCounts {
    std::int64_t events = 0, games = 0, sessions = 0, players = 0, answers = 0;
};

// Writes the tables, and the codebook (codebook.md, and codebook.csv or codebook.json), into the
// export folder outDir as ExportFolder.h makes it. Throws std::runtime_error when the folder
// cannot be used or a file cannot be written.
AnalysisCounts exportAnalysis(Store& db, ExportFormat format, const std::string& outDir,
                              std::optional<std::int64_t> gameId, bool groupReadable = false);

// "ContactActorID" -> "contact_actor_id": the column name of a codebook key.
std::string columnNameOf(const std::string& key);

}  // namespace nimbrel::server
