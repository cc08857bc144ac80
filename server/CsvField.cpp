/*
 * Returns a field unchanged where it can and otherwise quotes it, adding a mark where needsMark()
 * asks for one.
 */
#include "server/CsvField.h"

#include <string_view>

namespace nimbrel::server {
namespace {

bool needsMark(const std::string& text) {
    return !text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos;
}

}  // namespace

std::string csvField(const std::string& text, bool outsideText) {
    const bool formula = outsideText && needsMark(text);
    if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) return text;
    // The mark goes inside the quotes: =1+2 from outside becomes "'=1+2".
    std::string out = formula ? "\"'" : "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace nimbrel::server
