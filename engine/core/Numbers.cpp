/*
 * Turns text into doubles at two levels of strictness. toNumber trims, handles a leading plus,
 * hexadecimal integers and Infinity itself, then hands the rest to decimalNumber and reports a
 * refusal as NaN. decimalNumber filters the characters before strtod converts them, and its empty
 * optional lets a caller tell failure from a number.
 */
#include "engine/core/Numbers.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

namespace engine {

std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

double toNumber(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return 0.0;
    if (text.front() == '+') text.remove_prefix(1);
    // Hexadecimal integers ("0x1F") are numbers too.
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && body.front() == '-') {
        negative = true;
        body.remove_prefix(1);
    }
    // More than two characters are required, so a bare "0x" falls through to decimalNumber, which
    // rejects the x. For "-0x1F" the digits give 1, then 1 * 16 + 15 = 31, and the sign comes
    // last.
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        double v = 0;
        for (char c : body.substr(2)) {
            const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                      : -1;
            if (d < 0) return std::numeric_limits<double>::quiet_NaN();
            v = v * 16 + d;
        }
        return negative ? -v : v;
    }
    if (body == "Infinity") return negative ? -INFINITY : INFINITY;
    return decimalNumber(text).value_or(std::numeric_limits<double>::quiet_NaN());
}

std::optional<double> decimalNumber(std::string_view text) {
    if (text.empty() || text.front() == '+') return std::nullopt;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != 'e' && c != 'E' && c != '-' &&
            c != '+')
            return std::nullopt;
    // strtod reads the program's "C" locale's decimal point; the text was checked above, so it
    // sees nothing but decimal notation.
    const std::string copy(text);
    char* end = nullptr;
    // strtod does not clear errno on success, so an old ERANGE would reject a good number.
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    // The end check rejects text such as "1-2", which passes the character filter but is read only
    // up to the 1.
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return std::nullopt;
    return v;
}

}  // namespace engine
