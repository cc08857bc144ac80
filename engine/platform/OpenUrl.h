#pragma once
// Opens a web address in the platform's browser (natively the desktop's opener, in the browser
// a new tab). Only http and https addresses are opened; anything else is refused and said on
// stderr. Returns whether the platform took the address.

#include <string>

namespace engine {

bool openUrl(const std::string& url);

}  // namespace engine
