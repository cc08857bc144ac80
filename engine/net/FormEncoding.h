#pragma once
// application/x-www-form-urlencoded text, as HTML forms send it: name=value pairs joined by '&',
// a space as '+', every byte outside A-Z a-z 0-9 and "*-._" as %XX.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using FormFields = std::vector<std::pair<std::string, std::string>>;

std::string formEncodeComponent(std::string_view text);

// The fields in the order given.
std::string formEncode(const FormFields& fields);

}  // namespace engine
