// Decryption of a message from the other side: any text decrypts or is refused without harm, a
// decrypted message encrypts back to one that decrypts the same, and the raw cipher refuses bad
// sizes and padding instead of reading past its buffers.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "proto/Cipher.h"

namespace {

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static const auto cipher = proto::Cipher::create(kKey);

    if (const auto plain = cipher->decrypt(input)) {
        const auto again = cipher->decrypt(cipher->encrypt(*plain));
        FUZZ_CHECK(again && *again == *plain);
    }

    // The raw form: the first 16 bytes (or fewer) are the IV, the rest the ciphertext.
    const std::string_view iv = input.substr(0, proto::Cipher::kIvSize);
    const std::string_view body = input.substr(iv.size());
    for (const auto padding : {proto::Padding::Pkcs5, proto::Padding::None}) {
        const auto plain = proto::aes256CbcDecrypt(kKey, iv, body, padding);
        if (iv.size() != proto::Cipher::kIvSize || body.size() % 16 != 0) FUZZ_CHECK(!plain);
        if (plain) {
            const auto back = proto::aes256CbcEncrypt(kKey, iv, *plain, padding);
            FUZZ_CHECK(back && *back == body);
        }
    }
    return 0;
}
