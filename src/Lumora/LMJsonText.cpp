#include "src/Lumora/LMJsonText.h"

#include <charconv>
#include <cmath>

namespace nimbrel::LMJsonText {

namespace {

// Printable ASCII without the two characters JSON escapes in it: written as it is.
bool plain(std::string_view text) {
    for (const char c : text)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
    return true;
}

}  // namespace

void AppendValue(std::string& out, const nlohmann::json& value) {
    // The library's own writer, straight into `out`: the bytes of dump() with the same options.
    nlohmann::detail::serializer<nlohmann::json> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                                        nlohmann::json::error_handler_t::replace);
    writer.dump(value, false, false, 0);
}

void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The library's shortest round-trip form, with its exponent and ".0" conventions.
    char buffer[64];
    const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

void AppendNumber(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void AppendString(std::string& out, std::string_view text) {
    if (!plain(text)) {
        AppendValue(out, nlohmann::json(std::string(text)));
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

}  // namespace nimbrel::LMJsonText
