#pragma once
// What the console's pages read from the store. Times are as stored: sessions and accounts in
// UTC seconds, records' arrival in UTC microseconds, records' own Timestamp in UTC seconds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Store.h"

namespace nimbrel::server {

struct ConsoleGame {
    std::int64_t id = 0;
    std::string name;
};
std::vector<ConsoleGame> consoleGames(Store& db);

struct LatestRecord {
    std::int64_t row = 0;
    std::int64_t receivedAt = 0;  // microseconds
    std::int64_t gameId = 0, accountId = 0;
    std::string player;
    std::int64_t eventId = 0;
    double levelTime = 0;
    std::optional<double> score, energy;
};

struct LiveView {
    std::int64_t online = 0;              // live sessions seen in the last five minutes
    std::int64_t minuteNow = 0;           // the current minute (UTC seconds / 60)
    std::vector<std::int64_t> perMinute;  // records of each of the last 30 minutes, oldest first
    std::int64_t recordsLastMinute = 0;   // in the last 60 seconds
    std::vector<LatestRecord> latest;     // newest first
};
LiveView liveView(Store& db, std::int64_t nowMicros, std::size_t latestCount = 15);

struct Account {
    std::int64_t id = 0, gameId = 0;
    std::string kind;
    std::optional<std::string> name;
    std::optional<std::int64_t> anonymousId;
    std::int64_t enrolledAt = 0;
    bool disabled = false;
};
std::optional<Account> accountOf(Store& db, std::int64_t accountId);
// "rook", or "anonymous 17".
std::string displayName(const std::optional<std::string>& name,
                        const std::optional<std::int64_t>& anonymousId);

// One game a player started: from its level_start record to its level_end (or the next start).
struct PlayedGame {
    std::int64_t startRow = 0;  // the level_start record's row: names the game
    std::int64_t sessionId = 0;
    double startedAt = 0;  // the game's own clock, UTC seconds
    double length = 0;     // seconds of play
    std::optional<std::int64_t> score;
    std::int64_t multiplier = 1;
    std::string outcome;  // Death, Quit, Restart, or "unfinished"
    std::int64_t records = 0;
};
std::vector<PlayedGame> gamesOf(Store& db, std::int64_t accountId);

struct ScoreRow {
    std::int64_t gameId = 0, accountId = 0;
    std::string player, tag;
    double score = 0;
    std::int64_t achievedAt = 0;
};
std::vector<ScoreRow> highScores(Store& db, std::size_t perTag = 50);
std::vector<ScoreRow> scoresOf(Store& db, std::int64_t accountId);

struct AnswerRow {
    std::string survey, question, type, answer;
    bool skipped = false;
    std::int64_t answeredAt = 0;
};
std::vector<AnswerRow> answersOf(Store& db, std::int64_t accountId);

// A game's records as the replay draws them, in JSON: {"game": {...}, "records": [...]}; nullopt
// when the account has no game starting at that row.
std::optional<std::string> replayJson(Store& db, std::int64_t accountId, std::int64_t startRow);

}  // namespace nimbrel::server
