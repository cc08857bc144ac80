#pragma once
// Encoding of one form field value (application/x-www-form-urlencoded) as the research server
// reads it: RFC 3986's unreserved characters (ASCII letters and digits, "-", ".", "_", "~") stay,
// every other byte becomes %XX with upper-case hex, a space included ("%20", never "+").

#include <string>
#include <string_view>

namespace proto {

std::string formEncoded(std::string_view text);

}  // namespace proto
