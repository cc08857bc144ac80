/*
 * Natively a probe only holds its function; nothing registers it, so previous_ stays null.
 */
#include "engine/platform/PageProbe.h"

namespace engine {

PageProbe::PageProbe(std::function<std::string()> read) : read_(std::move(read)) {}
PageProbe::~PageProbe() = default;

}  // namespace engine
