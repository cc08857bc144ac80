#pragma once
// A study team's management of its participants: list them, reset a password, disable or
// re-enable a player, withdraw a participant's data (consent withdrawal), and the study's
// status. Each throws std::invalid_argument for an unknown game or player, with a message a
// person can act on, and StoreError for storage problems. The running server (in this or
// another process) sees each change at once: the player's remembered sessions are dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Settings.h"
#include "server/Store.h"

namespace nimbrel::server {

// A registered player by name, or any player by account number.
struct PlayerRef {
    std::int64_t gameId = 0;
    std::optional<std::string> name;
    std::optional<std::int64_t> accountId;
};

struct PlayerRow {
    std::int64_t accountId = 0;
    std::string kind;  // "registered" or "anonymous"
    std::optional<std::string> name;
    std::optional<std::int64_t> anonymousId;
    std::int64_t enrolledAt = 0;  // UTC seconds
    bool disabled = false;
    std::int64_t sessions = 0, records = 0;
    std::optional<std::int64_t> lastSeenAt;  // UTC seconds of the last session activity
};

std::vector<PlayerRow> listPlayers(Store& db, std::int64_t gameId);

// Replaces the password and ends the player's live sessions. Registered players only.
void resetPassword(Store& db, const Settings& settings, const PlayerRef& player, const std::string& password);

// A disabled player cannot log in (the login gets the uniform failure) and its live sessions end;
// enabling undoes it. Nothing of the player's data changes.
void setPlayerDisabled(Store& db, const PlayerRef& player, bool disabled);

struct Withdrawal {
    std::int64_t accountId = 0;
    std::int64_t records = 0, scores = 0, answers = 0, sessions = 0;
};

// Deletes the player's account, records, scores, game data, survey answers, sessions and login
// attempts in one transaction, and writes an audit line that names only the account number and
// the counts.
Withdrawal withdrawPlayer(Store& db, const PlayerRef& player);

struct GameStatus {
    std::int64_t gameId = 0;
    std::string name;
    std::int64_t registered = 0, anonymous = 0, disabled = 0;
    std::int64_t sessionsToday = 0;  // logins since 00:00 UTC
    std::int64_t recordsLastMinute = 0, recordsLastHour = 0, records = 0;
    std::optional<std::int64_t> lastRecordAt;  // UTC microseconds
};

std::vector<GameStatus> studyStatus(Store& db, std::optional<std::int64_t> gameId);

// The audit lines, oldest first: UTC microseconds and text.
std::vector<std::pair<std::int64_t, std::string>> auditLines(Store& db);

}  // namespace nimbrel::server
