#pragma once
// Compact JSON text as nlohmann::json writes it, for writers that make a document's text
// without building the whole document as a value first.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace nimbrel::LMJsonText {

// Appends `value` dumped compactly, text that is not valid UTF-8 replaced.
void AppendValue(std::string& out, const nlohmann::json& value);
// Appends a number the way a JSON number of that type is written (a non-finite one as null).
void AppendNumber(std::string& out, double value);
void AppendNumber(std::string& out, std::int64_t value);
// Appends a string literal, quoted and escaped.
void AppendString(std::string& out, std::string_view text);

// Appends the object `object` with one more member, `key`, whose value text `writeMember`
// appends, in the place that key takes among the object's keys: the text of the object with
// that member added. `object` must be an object without `key`.
template <class WriteMember>
void AppendObjectWith(std::string& out, const nlohmann::json& object, std::string_view key,
                      WriteMember&& writeMember) {
    out += '{';
    bool first = true, written = false;
    const auto member = [&] {
        if (!first) out += ',';
        first = false;
        AppendString(out, key);
        out += ':';
        writeMember(out);
        written = true;
    };
    for (const auto& [name, value] : object.items()) {
        if (!written && std::string_view(name) > key) member();
        if (!first) out += ',';
        first = false;
        AppendString(out, name);
        out += ':';
        AppendValue(out, value);
    }
    if (!written) member();
    out += '}';
}

}  // namespace nimbrel::LMJsonText
