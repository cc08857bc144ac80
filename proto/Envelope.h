#pragma once
// The XML envelope every research-server answer travels in:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <response><http_code>200</http_code><Data>Base64 ciphertext of the result XML</Data></response>
//   <response><http_code>401</http_code><Error>a text a player can read</Error></response>
//
// http_code is the protocol status (the HTTP status itself is 200 for every protocol answer); Data,
// when present, is the encrypted result document; Error explains a failure.

#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace proto {

struct Envelope {
    int httpCode = 200;
    std::optional<std::string> data;   // encrypted result, Base64
    std::optional<std::string> error;  // readable failure text
};

std::string buildEnvelope(const Envelope& envelope);

// Reads an envelope. nullopt when the text is not XML or its root has no http_code child. A
// non-numeric http_code reads as 0.
std::optional<Envelope> readEnvelope(std::string_view xml);

// Parses XML from outside without document type declarations, processing instructions or entity
// expansion beyond the five predefined entities. False when the text is not well-formed or has
// no root element.
bool parseXml(std::string_view text, pugi::xml_document& doc);

// Serialises a document compactly, with the XML declaration.
std::string xmlToString(const pugi::xml_document& doc);

}  // namespace proto
