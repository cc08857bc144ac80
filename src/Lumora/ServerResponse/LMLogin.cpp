#include "src/Lumora/ServerResponse/LMLogin.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace nimbrel {

namespace {

// Text to a 32-bit integer as the protocol's numbers are read: trimmed, empty is 0, the integer
// part of a number (truncated toward zero, wrapped modulo 2^32), anything unreadable 0.
std::int32_t toInt32(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty()) return 0;
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return 0;
    const double wrapped = std::fmod(std::trunc(value), 4294967296.0);
    const auto bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(wrapped));
    return static_cast<std::int32_t>(bits);
}

bool flag(pugi::xml_node result, const char* name) {
    return std::string_view(result.child(name).text().get()) == "1";
}

}  // namespace

LMLogin::LMLogin(pugi::xml_node result)
    : m_bInClass(flag(result, "InClass")),
      m_strApiKey(result.child("ApiKey").text().get()),
      m_strUniversalID(result.child("UniversalID").text().get()),
      m_nServerTime(toInt32(result.child("ServerTime").text().get())),
      m_bIsContinued(flag(result, "Continued")) {}

}  // namespace nimbrel
