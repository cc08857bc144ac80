/*
 * Encodes and decodes form text one byte at a time. Encoding measures the result first, reserves
 * that much and then appends. Both public decoders share one decode function and differ in what
 * they do with a malformed escape. parseForm cuts the text at its separators before decoding the
 * pieces, so an escaped "&" or "=" stays part of its name or value.
 */
#include "proto/FormEncoding.h"

#include <algorithm>

namespace proto {
namespace {

bool isUnreserved(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '.' || b == '_' || b == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendEncoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        // The cast keeps bytes from 0x80 up positive where char is signed; otherwise b >> 4 could
        // index before kHex. Byte 0xC3 becomes "%C3": 12 picks C and 3 picks 3.
        const auto b = static_cast<unsigned char>(c);
        if (isUnreserved(b)) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
}

// Must count as appendEncoded writes, one or three characters a byte, for the reserved size to
// fit.
std::size_t encodedLength(std::string_view text) {
    std::size_t length = 0;
    for (const char c : text)
        length += isUnreserved(static_cast<unsigned char>(c)) ? 1 : 3;
    return length;
}

// Decodes `text`; a malformed escape fails (strict) or stays as it stands.
std::optional<std::string> decode(std::string_view text, Plus plus, bool strict) {
    std::string out;
    out.reserve(text.size());
    const char* const special = plus == Plus::IsSpace ? "%+" : "%";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The plain run up to the next escape goes over in one piece.
        const std::size_t next = std::min(text.find_first_of(special, i), text.size());
        out.append(text.substr(i, next - i));
        i = next;
        if (i == text.size()) break;
        const char c = text[i];
        if (c == '+' && plus == Plus::IsSpace) {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: "%41" passes, "%4" gives -1 for both.
            const int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                if (strict) return std::nullopt;
                out += c;
                // Only the "%" is consumed, so what follows is examined again: lenient "%%41"
                // becomes "%A".
                continue;
            }
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string formEncoded(std::string_view text) {
    std::string out;
    out.reserve(encodedLength(text));
    appendEncoded(out, text);
    return out;
}

std::string formEncoded(const FormFields& fields) {
    std::size_t length = 0;
    for (const auto& [name, value] : fields)
        length += encodedLength(name) + encodedLength(value) + 2;
    std::string out;
    out.reserve(length);
    for (const auto& [name, value] : fields) {
        // Even a field with an empty name has written its "=", so `out` is empty only before the
        // first field.
        if (!out.empty()) out += '&';
        appendEncoded(out, name);
        out += '=';
        appendEncoded(out, value);
    }
    return out;
}

std::optional<std::string> percentDecoded(std::string_view text, Plus plus) {
    return decode(text, plus, true);
}

std::string percentDecodedLenient(std::string_view text, Plus plus) {
    // With strict off, decode has no path that returns nullopt, so the dereference always finds a
    // value.
    return *decode(text, plus, false);
}

std::optional<std::map<std::string, std::string>> parseForm(std::string_view text) {
    std::map<std::string, std::string> fields;
    if (text.empty()) return fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('&', start);
        const std::string_view pair =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        // The first "=" divides the pair: "a=b=c" is name "a" with value "b=c".
        const std::size_t eq = pair.find('=');
        // A trailing "&" leaves an empty last pair, so "a=1&" is refused.
        if (pair.empty() || eq == std::string_view::npos || eq == 0) return std::nullopt;
        auto name = percentDecoded(pair.substr(0, eq));
        auto value = percentDecoded(pair.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        // Names are compared after decoding, so "a=1&%61=2" counts as a repeated name.
        if (!fields.emplace(std::move(*name), std::move(*value)).second) return std::nullopt;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return fields;
}

}  // namespace proto
