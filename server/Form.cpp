/*
 * Splits a form into pairs first and decodes each name and value afterwards, so an escaped
 * separator stays part of its text: "a=b%26c" is one field, a, holding "b&c". One bad pair rejects
 * the whole form.
 */
#include "server/Form.h"

namespace nimbrel::server {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusIsSpace) {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: "%4" stops here, while "%41" goes on to give 4
            // * 16 + 1 = 65, the letter A.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::map<std::string, std::string>> parseForm(std::string_view text) {
    std::map<std::string, std::string> fields;
    if (text.empty()) return fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('&', start);
        const std::string_view pair =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        const std::size_t eq = pair.find('=');
        // A trailing '&' leaves an empty last pair, so "a=1&" is refused. An empty value is fine,
        // as in "a=".
        if (pair.empty() || eq == std::string_view::npos || eq == 0) return std::nullopt;
        auto name = percentDecoded(pair.substr(0, eq), true);
        auto value = percentDecoded(pair.substr(eq + 1), true);
        if (!name || !value) return std::nullopt;
        // Names are compared after decoding, so "a=1&%61=2" counts as a repeat.
        if (!fields.emplace(std::move(*name), std::move(*value)).second) return std::nullopt;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return fields;
}

}  // namespace nimbrel::server
