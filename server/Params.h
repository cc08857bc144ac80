#pragma once
// Typed, size-checked access to the members of a request's parameter object. Every failure throws
// ParamError naming the member.

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "server/Call.h"

namespace nimbrel::server {

class Params final {
  public:
    // Refuses members outside `allowed` (GameKey and Platform are always allowed).
    Params(const nlohmann::json& object, std::initializer_list<std::string_view> allowed);

    bool has(const char* name) const { return object_.contains(name) && !object_.at(name).is_null(); }

    // Clean UTF-8 text of 1..maxLength bytes.
    std::optional<std::string> text(const char* name, std::size_t maxLength, bool required = false) const;
    // A finite number.
    std::optional<double> number(const char* name, bool required = false) const;
    // A whole number within [min, max].
    std::optional<std::int64_t> integer(const char* name, std::int64_t min, std::int64_t max,
                                        bool required = false) const;
    // An object or array member, re-serialised, at most maxBytes long.
    std::optional<std::string> json(const char* name, nlohmann::json::value_t type,
                                    std::size_t maxBytes) const;

  private:
    const nlohmann::json& object_;
};

// Checks the texts inside a JSON value: every string (member names included) must be clean UTF-8.
bool jsonTextsClean(const nlohmann::json& value);

}  // namespace nimbrel::server
