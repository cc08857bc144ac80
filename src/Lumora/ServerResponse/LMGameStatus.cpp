/*
 * Reads four on/off switches from child elements of a server result, once, at construction.
 */
#include "src/Lumora/ServerResponse/LMGameStatus.h"

#include <string_view>

namespace nimbrel {

namespace {
bool flag(pugi::xml_node result, const char* name) {
    // A missing child reads as empty text and so is off, as is "true".
    return std::string_view(result.child(name).text().get()) == "1";
}
}  // namespace

LMGameStatus::LMGameStatus(pugi::xml_node result)
    : m_bIsLumoraEnabled(flag(result, "IsLumoraEnabled")),
      m_bIsGameLoggingEnabled(flag(result, "IsGameLoggingEnabled")),
      m_bIsAnonymousLoggingEnabled(flag(result, "IsAnonymousLoggingEnabled")),
      m_bShowOfflineWarning(flag(result, "ShowOfflineWarning")) {}

}  // namespace nimbrel
