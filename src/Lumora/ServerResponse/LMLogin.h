#pragma once
// The result of a successful login.

#include <cstdint>
#include <pugixml.hpp>
#include <string>

namespace nimbrel {

class LMLogin {
  public:
    LMLogin() = default;
    explicit LMLogin(pugi::xml_node result);

    bool InClass() const { return m_bInClass; }
    // Session token: sent as the ApiKey form field of later requests. Never logged or shown.
    const std::string& ApiKey() const { return m_strApiKey; }
    const std::string& UniversalID() const { return m_strUniversalID; }
    // Server clock in seconds since 1970-01-01 UTC.
    std::int32_t ServerTime() const { return m_nServerTime; }
    // The server continued the session it already had for this player.
    bool IsContinued() const { return m_bIsContinued; }

  private:
    bool m_bInClass = false;
    std::string m_strApiKey;
    std::string m_strUniversalID;
    std::int32_t m_nServerTime = 0;
    bool m_bIsContinued = false;
};

}  // namespace nimbrel
