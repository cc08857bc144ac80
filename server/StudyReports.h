#pragma once
// The text tables the administration commands print: a game's players, and the study's status.

#include <ostream>
#include <vector>

#include "server/Participants.h"

namespace nimbrel::server {

void printPlayers(std::ostream& out, const std::vector<PlayerRow>& players);
void printStatus(std::ostream& out, const std::vector<GameStatus>& games);

}  // namespace nimbrel::server
