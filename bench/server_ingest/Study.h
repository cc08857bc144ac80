#pragma once
// The study the load runs against: one game and its registered accounts, set up in a fresh store.
// Players' passwords are hashed at the minimal cost (their logins only set a scenario up);
// arrivals' at the server's default interactive cost, since their logins are what the login burst
// measures.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameProtocol.h"
#include "Logins.h"

namespace ingest {

inline constexpr std::int64_t kGameId = 18;
inline constexpr const char* kGameKey = "0123456789abcdef0123456789abcdef";

std::shared_ptr<const GameProtocol> studyProtocol();

// player0, player1, ...
std::vector<Account> players(std::size_t count);
// arrival0, arrival1, ...
std::vector<Account> arrivals(std::size_t count);

// Creates the store at `location` with the game, the first `players` players and `arrivals` arrivals.
void prepareStudy(const std::string& location, std::size_t players, std::size_t arrivals);

}  // namespace ingest
