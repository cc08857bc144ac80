// Base64: strict decoding never fails unsafely, accepts only canonical text, and encoding
// round-trips any bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "proto/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Whatever strict decoding accepts is the encoding of what it decoded to.
    if (const auto decoded = proto::base64Decode(input)) FUZZ_CHECK(proto::base64Encode(*decoded) == input);

    // Any bytes survive a round trip.
    const auto back = proto::base64Decode(proto::base64Encode(input));
    FUZZ_CHECK(back && *back == input);
    return 0;
}
