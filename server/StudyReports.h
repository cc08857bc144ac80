#pragma once
// The text tables the administration commands print: a game's players, the study's status and
// the size of each table.

#include <ostream>
#include <vector>

#include "server/Admin.h"
#include "server/Participants.h"

namespace nimbrel::server {

void printPlayers(std::ostream& out, const std::vector<PlayerRow>& players);
void printStatus(std::ostream& out, const std::vector<GameStatus>& games);
void printTableSizes(std::ostream& out, const std::vector<TableSize>& tables);

}  // namespace nimbrel::server
