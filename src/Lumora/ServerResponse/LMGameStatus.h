#pragma once
// The server's and the game's switches, from a login or status result.

#include <pugixml.hpp>

namespace nimbrel {

class LMGameStatus {
  public:
    LMGameStatus() = default;
    // Each flag is on exactly when its child element's text is "1"; a null element gives all off.
    explicit LMGameStatus(pugi::xml_node result);

    bool IsLumoraEnabled() const { return m_bIsLumoraEnabled; }
    bool IsGameLoggingEnabled() const { return m_bIsGameLoggingEnabled; }
    bool IsAnonymousLoggingEnabled() const { return m_bIsAnonymousLoggingEnabled; }
    bool ShowOfflineWarning() const { return m_bShowOfflineWarning; }

  private:
    bool m_bIsLumoraEnabled = false;
    bool m_bIsGameLoggingEnabled = false;
    bool m_bIsAnonymousLoggingEnabled = false;
    bool m_bShowOfflineWarning = false;
};

}  // namespace nimbrel
