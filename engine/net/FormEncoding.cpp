/*
 * Builds form text byte by byte, with formEncode escaping names and values separately so that the
 * separators it adds stay unescaped.
 */
#include "engine/net/FormEncoding.h"

namespace engine {

std::string formEncodeComponent(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '*' || c == '-' || c == '.' || c == '_';
        if (plain) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // High four bits first: the byte 0xE9 gives 0xE and 0x9, hence "%E9".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string formEncode(const FormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Even an empty first pair leaves "=" in the output, so the second still gets its '&'.
        if (!out.empty()) out += '&';
        out += formEncodeComponent(name);
        out += '=';
        out += formEncodeComponent(value);
    }
    return out;
}

}  // namespace engine
