#pragma once
// Base64 with the standard alphabet and "=" padding.

#include <optional>
#include <string>
#include <string_view>

namespace proto {

// Encodes bytes (held in a string) as padded Base64.
std::string base64Encode(std::string_view bytes);

// Decodes strict padded Base64: the length must be a multiple of four, only the standard alphabet,
// padding only at the end, unused bits zero. Anything else (whitespace included) gives nullopt.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace proto
