#include "proto/FormEncoding.h"

namespace proto {
namespace {

bool isUnreserved(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '.' || b == '_' || b == '~';
}

}  // namespace

std::string formEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t length = 0;
    for (const char c : text)
        length += isUnreserved(static_cast<unsigned char>(c)) ? 1 : 3;
    std::string out;
    out.reserve(length);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (isUnreserved(b)) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

}  // namespace proto
