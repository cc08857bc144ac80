/*
 * Builds and reads the response XML with pugixml. Writing fills a document tree and passes it
 * through xmlToString; reading goes the other way through parseXml and then picks children of the
 * root by name. Both directions keep an absent Data or Error apart from an empty one.
 */
#include "proto/Envelope.h"

#include <charconv>
#include <sstream>

namespace proto {

bool parseXml(std::string_view text, pugi::xml_document& doc) {
    // pugixml never loads external entities; leaving parse_doctype out also skips any internal
    // subset instead of reading it, and parse_pi stays off.
    constexpr unsigned kOptions =
        pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol;
    // load_buffer works on its own copy, so `text` needs no terminating NUL and may go away once
    // the call returns.
    const auto result = doc.load_buffer(text.data(), text.size(), kOptions, pugi::encoding_utf8);
    return result && doc.document_element();
}

std::string xmlToString(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

namespace {

std::string writeEnvelope(const Envelope& envelope) {
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto root = doc.append_child("response");
    root.append_child("http_code").text().set(envelope.httpCode);
    if (envelope.data) root.append_child("Data").text().set(envelope.data->c_str());
    if (envelope.error) root.append_child("Error").text().set(envelope.error->c_str());
    return xmlToString(doc);
}

}  // namespace

std::string buildEnvelope(const Envelope& envelope) {
    // The bare success, which most records get, is the same text every time.
    if (envelope.httpCode == 200 && !envelope.data && !envelope.error) {
        // Built once, on the first call that gets here. The condition above fixes all three
        // fields, so that caller's envelope equals each later one.
        static const std::string bareSuccess = writeEnvelope(envelope);
        return bareSuccess;
    }
    return writeEnvelope(envelope);
}

std::optional<Envelope> readEnvelope(std::string_view xml) {
    pugi::xml_document doc;
    if (!parseXml(xml, doc)) return std::nullopt;
    const auto root = doc.document_element();
    const auto code = root.child("http_code");
    if (!code) return std::nullopt;
    Envelope envelope;
    const std::string codeText = code.text().as_string();
    int value = 0;
    const auto [end, ec] = std::from_chars(codeText.data(), codeText.data() + codeText.size(), value);
    // The whole text must be a number that fits an int: "200" gives 200, while "200x" stops at the
    // x and gives 0.
    envelope.httpCode = (ec == std::errc() && end == codeText.data() + codeText.size()) ? value : 0;
    // An empty element still sets the optional, to "".
    if (const auto data = root.child("Data")) envelope.data = data.text().as_string();
    if (const auto error = root.child("Error")) envelope.error = error.text().as_string();
    return envelope;
}

}  // namespace proto
