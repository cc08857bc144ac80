#pragma once
// UTF-8 to code points and back for the overlay's text entry. Malformed input becomes U+FFFD.

#include <string>
#include <string_view>

namespace engine::utf8 {

std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);

}  // namespace engine::utf8
