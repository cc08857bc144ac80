/*
 * Builds a set of named, optional text values from URL-encoded text, an XML element or a list of
 * names, and writes it out as JSON. Every way in goes through Set, which keeps names unique, so a
 * lookup can stop at its first match.
 */
#include "src/Lumora/ServerResponse/LMVariables.h"

#include <algorithm>
#include <sstream>

#include "proto/FormEncoding.h"

namespace nimbrel {

namespace {

std::string localName(const char* name) {
    const std::string_view n(name);
    // Cuts at the last colon: "a:score" gives "score", and a name without one stays whole.
    const auto colon = n.rfind(':');
    return std::string(colon == std::string_view::npos ? n : n.substr(colon + 1));
}

// Simple content as its text; complex content as the markup of its children.
std::string contentText(pugi::xml_node child) {
    bool complex = false;
    for (pugi::xml_node n : child.children())
        if (n.type() == pugi::node_element) complex = true;
    // One element among the children is enough to switch to markup, and then the text around it is
    // printed too.
    if (!complex) return child.text().get();
    std::ostringstream out;
    for (pugi::xml_node n : child.children())
        n.print(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace

LMVariables::LMVariables(std::string_view urlEncoded, pugi::xml_node element) {
    while (!urlEncoded.empty()) {
        const auto amp = urlEncoded.find('&');
        const std::string_view pair = urlEncoded.substr(0, amp);
        urlEncoded = amp == std::string_view::npos ? std::string_view() : urlEncoded.substr(amp + 1);
        if (pair.empty()) continue;
        // Only the first "=" splits, so "a=b=c" gives a the value "b=c", while "a=" gives an empty
        // string, which is not the same as no value.
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos)
            Set(proto::percentDecodedLenient(pair), std::nullopt);
        else
            Set(proto::percentDecodedLenient(pair.substr(0, eq)),
                proto::percentDecodedLenient(pair.substr(eq + 1)));
    }
    for (pugi::xml_node child : element.children()) {
        // An empty element such as <a/> is skipped, so it neither adds a member nor clears one the
        // text has set.
        if (child.type() != pugi::node_element || !child.first_child()) continue;
        Set(localName(child.name()), contentText(child));
    }
}

LMVariables LMVariables::FromStringArray(const std::vector<std::string>& names) {
    LMVariables v;
    for (const std::string& name : names)
        v.Set(name, std::nullopt);
    return v;
}

void LMVariables::Set(const std::string& name, std::optional<std::string> value) {
    const auto it = std::find_if(m_vecMembers.begin(), m_vecMembers.end(),
                                 [&](const auto& m) { return m.first == name; });
    // Replacing in place keeps the member's original position.
    if (it != m_vecMembers.end())
        it->second = std::move(value);
    else
        m_vecMembers.emplace_back(name, std::move(value));
}

bool LMVariables::Has(const std::string& name) const {
    return std::any_of(m_vecMembers.begin(), m_vecMembers.end(),
                       [&](const auto& m) { return m.first == name; });
}

std::optional<std::string> LMVariables::Get(const std::string& name) const {
    for (const auto& [n, value] : m_vecMembers)
        if (n == name) return value;
    return std::nullopt;
}

nlohmann::json LMVariables::ToJson() const {
    nlohmann::json out = nlohmann::json::object();
    // nlohmann's default object sorts its keys, so insertion order is not carried over.
    for (const auto& [name, value] : m_vecMembers)
        out[name] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    return out;
}

}  // namespace nimbrel
