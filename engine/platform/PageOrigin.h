#pragma once
// The origin (scheme, host and port) of the web page the program runs in, as
// "https://host:port"; none natively.

#include <optional>
#include <string>

namespace engine {

std::optional<std::string> pageOrigin();

}  // namespace engine
