#pragma once
// Strict reader of application/x-www-form-urlencoded text (a query string or a POST body).

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::server {

// name=value pairs joined by '&', '+' for a space, %XX escapes. nullopt for an empty pair, a pair
// without '=', a bad escape or a name given twice. An empty text is an empty form.
std::optional<std::map<std::string, std::string>> parseForm(std::string_view text);

// %XX escapes decoded (and '+' as a space when `plusIsSpace`, as in forms; a URL path keeps it).
// nullopt for a '%' without two hex digits after it.
std::optional<std::string> percentDecoded(std::string_view text, bool plusIsSpace);

}  // namespace nimbrel::server
