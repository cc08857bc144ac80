// The server's answer envelope as the client reads it: any text is read or refused without harm,
// and an envelope that was read survives being written and read again.

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string_view>

#include "FuzzCheck.h"
#include "proto/Envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    pugi::xml_document doc;
    if (proto::parseXml(input, doc)) FUZZ_CHECK(doc.document_element());

    if (const auto envelope = proto::readEnvelope(input)) {
        const auto again = proto::readEnvelope(proto::buildEnvelope(*envelope));
        FUZZ_CHECK(again);
        FUZZ_CHECK(again->httpCode == envelope->httpCode);
        FUZZ_CHECK(again->data.has_value() == envelope->data.has_value());
        FUZZ_CHECK(again->error.has_value() == envelope->error.has_value());
    }
    return 0;
}
