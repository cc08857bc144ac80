#pragma once
// The researcher's administration operations behind the command line, also used by the embedded
// server and the tests. Each throws std::invalid_argument for bad input and StoreError for
// storage problems, with a message a person can act on.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Settings.h"
#include "server/Store.h"

namespace nimbrel::server {

struct GameFlags {
    std::optional<bool> lumoraEnabled;
    std::optional<bool> loggingEnabled;
    std::optional<bool> anonLoggingEnabled;
    std::optional<bool> showOfflineWarning;
    std::optional<bool> openEnrollment;
};

// Registers a game, or with replace true updates the key and given flags of an existing one.
// The key must be 32 characters. Unset flags keep their defaults (enabled, logging on, anonymous
// logging off, no offline warning, enrollment closed) or, on update, their stored values.
void addGame(Store& db, std::int64_t id, const std::string& key, const std::string& name,
             const GameFlags& flags, bool replace);

// Changes the given flags of a game; throws std::invalid_argument for an unknown game.
void setGameStatus(Store& db, std::int64_t id, const GameFlags& flags);

// Adds a registered player with a password and optionally a user code (both hashed with argon2id).
void addUser(Store& db, const Settings& settings, std::int64_t gameId, const std::string& name,
             const std::string& password, const std::optional<std::string>& userCode);

// Stores a survey definition (see Survey.h) for a game; returns its SurveyID.
std::int64_t addSurvey(Store& db, std::int64_t gameId, const std::string& xml,
                       const std::string& tagOverride);

// Rows and bytes on disk (-1 where the engine cannot tell) of each table, indexes included.
struct TableSize {
    std::string table;
    std::int64_t rows = 0;
    std::int64_t bytes = -1;
};
std::vector<TableSize> tableSizes(Store& db, bool postgres);

}  // namespace nimbrel::server
