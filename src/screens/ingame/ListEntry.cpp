/*
 * Turns one string of a tuning list into a number, checking the index before the list is touched.
 */
#include "src/screens/ingame/ListEntry.h"

#include <cmath>

#include "engine/core/Numbers.h"

namespace nimbrel::ingame {

double listEntry(const std::vector<std::string>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return std::nan("");
    return engine::toNumber(list[static_cast<std::size_t>(index)]);
}

}  // namespace nimbrel::ingame
