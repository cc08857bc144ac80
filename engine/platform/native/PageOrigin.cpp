/*
 * A native program runs in no web page, so it has no origin.
 */
#include "engine/platform/PageOrigin.h"

namespace engine {

std::optional<std::string> pageOrigin() {
    return std::nullopt;
}

}  // namespace engine
