/*
 * Checks a request's parameters in two stages: the constructor refuses unknown member names, then
 * each getter checks the type and limits of the one value it reads. In the getters an absent or
 * null member gives nullopt, or ParamError where it is required. The JSON object is held by
 * reference and must outlive the Params. jsonTextsClean stands apart and walks a whole value
 * recursively.
 */
#include "server/Params.h"

#include <cmath>

#include "server/Text.h"

namespace nimbrel::server {

Params::Params(const nlohmann::json& object, std::initializer_list<std::string_view> allowed)
    : object_(object) {
    for (const auto& item : object_.items()) {
        const std::string& key = item.key();
        if (key == "GameKey") continue;  // checked against the game's key before any handler runs
        // Checked here so that it holds even for handlers that never read it. A null Platform is
        // refused, although has() treats null members as absent.
        if (key == "Platform") {
            const auto& v = item.value();
            if (!v.is_string() || v.get_ref<const std::string&>().size() > 32)
                throw ParamError("Parameter Platform must be a short text.");
            continue;
        }
        bool known = false;
        for (const auto a : allowed)
            known = known || a == key;
        if (!known) throw ParamError("An unexpected parameter.");
    }
}

// maxLength counts bytes, not characters: a limit of 64 holds only 32 two-byte letters. An empty
// text is an error, not an absent member.
std::optional<std::string> Params::text(const char* name, std::size_t maxLength, bool required) const {
    if (!has(name)) {
        if (required) throw ParamError(std::string("Missing parameter ") + name + ".");
        return std::nullopt;
    }
    const auto& v = object_.at(name);
    if (!v.is_string()) throw ParamError(std::string("Parameter ") + name + " must be a text.");
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty() || s.size() > maxLength || !isCleanUtf8(s))
        throw ParamError(std::string("Parameter ") + name + " is empty, too long or not readable text.");
    return s;
}

std::optional<double> Params::number(const char* name, bool required) const {
    if (!has(name)) {
        if (required) throw ParamError(std::string("Missing parameter ") + name + ".");
        return std::nullopt;
    }
    const auto& v = object_.at(name);
    if (!v.is_number()) throw ParamError(std::string("Parameter ") + name + " must be a number.");
    const double d = v.get<double>();
    if (!std::isfinite(d)) throw ParamError(std::string("Parameter ") + name + " must be a finite number.");
    return d;
}

std::optional<std::int64_t> Params::integer(const char* name, std::int64_t min, std::int64_t max,
                                            bool required) const {
    if (!has(name)) {
        if (required) throw ParamError(std::string("Missing parameter ") + name + ".");
        return std::nullopt;
    }
    const auto& v = object_.at(name);
    std::int64_t value = 0;
    // Must come before is_number_integer(), which is true for unsigned values too.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        // Compared before the cast, as 18446744073709551615 would otherwise turn into -1. This
        // needs a max that is not negative.
        if (u > static_cast<std::uint64_t>(max))
            throw ParamError(std::string("Parameter ") + name + " is out of range.");
        value = static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
        value = v.get<std::int64_t>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // Accepts 5.0 but not 2.5. Up to 9e15, which is below 2^53, a double holds whole numbers
        // exactly and the cast cannot overflow.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9e15)
            throw ParamError(std::string("Parameter ") + name + " must be a whole number.");
        value = static_cast<std::int64_t>(d);
    } else {
        throw ParamError(std::string("Parameter ") + name + " must be a whole number.");
    }
    // Catches what the branches let through, such as 3e9 against INT32_MAX or a negative number
    // below min.
    if (value < min || value > max) throw ParamError(std::string("Parameter ") + name + " is out of range.");
    return value;
}

std::optional<std::string> Params::json(const char* name, nlohmann::json::value_t type,
                                        std::size_t maxBytes) const {
    if (!has(name)) return std::nullopt;
    const auto& v = object_.at(name);
    if (v.type() != type) throw ParamError(std::string("Parameter ") + name + " has the wrong type.");
    // The size is taken from the compact dump, so spaces between members in the request do not
    // count.
    std::string text = v.dump();
    if (text.size() > maxBytes) throw ParamError(std::string("Parameter ") + name + " is too large.");
    return text;
}

// Numbers, booleans, null and empty containers hold no text and pass. The recursion goes as deep
// as the value is nested.
bool jsonTextsClean(const nlohmann::json& value) {
    if (value.is_string()) return isCleanUtf8(value.get_ref<const std::string&>());
    if (value.is_object()) {
        for (const auto& item : value.items())
            if (!isCleanUtf8(item.key()) || !jsonTextsClean(item.value())) return false;
    }
    if (value.is_array()) {
        for (const auto& item : value)
            if (!jsonTextsClean(item)) return false;
    }
    return true;
}

}  // namespace nimbrel::server
