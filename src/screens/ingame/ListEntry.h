#pragma once
// Entries of the tuning file's number lists, read as numbers.

#include <string>
#include <vector>

namespace nimbrel::ingame {

// The number at `index` of `list`; NaN past either end (a missing value spreads as NaN).
double listEntry(const std::vector<std::string>& list, int index);

}  // namespace nimbrel::ingame
