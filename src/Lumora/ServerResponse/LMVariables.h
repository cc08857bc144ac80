#pragma once
// An open set of named text values (the game-data variables). A member may be present without a
// value: such members name the variables to fetch or delete. Members keep their insertion order.

#include <nlohmann/json.hpp>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbrel {

class LMVariables {
  public:
    LMVariables() = default;
    // From URL-encoded text (name=value pairs joined by "&"; a name without "=" has no value) and
    // from an element: each child element with content becomes a member named by the child's
    // local name, its content as text. Members read later replace earlier ones of the same name.
    explicit LMVariables(std::string_view urlEncoded, pugi::xml_node element = {});
    explicit LMVariables(pugi::xml_node element) : LMVariables(std::string_view(), element) {}

    // Every name present, without a value.
    static LMVariables FromStringArray(const std::vector<std::string>& names);

    void Set(const std::string& name, std::optional<std::string> value);
    bool Has(const std::string& name) const;
    // The member's value; nullopt when absent or present without a value.
    std::optional<std::string> Get(const std::string& name) const;
    const std::vector<std::pair<std::string, std::optional<std::string>>>& Members() const {
        return m_vecMembers;
    }

    // A JSON object with one member per variable; members without a value are null.
    nlohmann::json ToJson() const;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_vecMembers;
};

}  // namespace nimbrel
