#pragma once
// The one application/x-www-form-urlencoded codec of the client, the server and their tests.
//
// Writing: RFC 3986's unreserved characters (ASCII letters and digits, "-", ".", "_", "~") stay,
// every other byte becomes %XX with upper-case hex, a space included ("%20", never "+"). The
// output is valid both as a URL query (RFC 3986) and as an HTML form body.
//
// Reading follows the HTML form rules: "+" and "%20" both read as a space, %XX in either case of
// hex is one byte, every other character stands for itself. So the server reads what any HTML
// form or earlier client sent ("+" for a space, "*" unescaped) as well as what this codec writes.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace proto {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// One name or value, encoded.
std::string formEncoded(std::string_view text);

// name=value pairs in the order given, joined by "&"; no fields give "".
std::string formEncoded(const FormFields& fields);

// Whether "+" means a space (in form fields) or itself (in a URL path).
enum class Plus { IsSpace, IsPlus };

// %XX escapes decoded. nullopt for a "%" without two hex digits after it.
std::optional<std::string> percentDecoded(std::string_view text, Plus plus = Plus::IsSpace);

// The same, but a malformed escape is kept as it stands (for text that is shown, not checked).
std::string percentDecodedLenient(std::string_view text, Plus plus = Plus::IsSpace);

// Strict reader of a form (a query string or a POST body): nullopt for an empty pair, a pair
// without "=" or with an empty name, a bad escape, or a name given twice. "" is an empty form.
std::optional<std::map<std::string, std::string>> parseForm(std::string_view text);

}  // namespace proto
