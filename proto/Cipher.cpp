/*
 * Encrypts and decrypts with AES-256-CBC through OpenSSL's EVP interface. The raw functions share
 * run, which checks sizes before calling the library; Cipher adds the message form, with the IV in
 * front of the ciphertext and Base64 around both. Input that is refused gives nullopt, while a
 * failed context set-up or random source throws. decrypt leaves the padding check to OpenSSL,
 * whereas open turns it off and does its own.
 */
#include "proto/Cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

#include "proto/Base64.h"

namespace proto {
namespace {

// Lets unique_ptr free the context on every return and throw in run.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};

// AES-256-CBC, fetched from the library once: the lookup that EVP_aes_256_cbc() makes on every
// use costs more than the encryption of a record.
const EVP_CIPHER* aes256Cbc() {
    // A function-local static is initialised once even when threads race to it. If the fetch gives
    // null, the built-in cipher is used instead.
    static const std::unique_ptr<EVP_CIPHER, CipherFree> fetched(
        EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
    return fetched ? fetched.get() : EVP_aes_256_cbc();
}

std::optional<std::string> run(bool encrypt, std::string_view key, std::string_view iv, std::string_view in,
                               Padding padding) {
    if (key.size() != Cipher::kKeySize || iv.size() != Cipher::kIvSize) return std::nullopt;
    if (padding == Padding::None && in.size() % 16 != 0) return std::nullopt;
    // Decryption needs at least one whole block in either padding mode, since even an empty text
    // encrypts to 16 bytes under PKCS#5.
    if (!encrypt && (in.empty() || in.size() % 16 != 0)) return std::nullopt;
    const CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::runtime_error("cipher context allocation failed");
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
    if (EVP_CipherInit_ex(ctx.get(), aes256Cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1)
        throw std::runtime_error("cipher initialisation failed");
    // Must be set before any data goes in: with padding on, decryption holds the last block back
    // for the final step.
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding == Padding::Pkcs5 ? 1 : 0);
    // PKCS#5 adds 1 to 16 bytes, so one spare block is enough: 16 bytes in give 32 out.
    std::string out(in.size() + 16, '\0');
    int written = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1)
        return std::nullopt;
    int final = 0;
    // Wrong padding shows up here when decrypting. The output goes after what the update wrote,
    // and the resize then drops the unused tail.
    if (EVP_CipherFinal_ex(ctx.get(), o + written, &final) != 1) return std::nullopt;
    out.resize(static_cast<std::size_t>(written + final));
    return out;
}

}  // namespace

std::optional<std::string> aes256CbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain,
                                            Padding padding) {
    return run(true, key, iv, plain, padding);
}

std::optional<std::string> aes256CbcDecrypt(std::string_view key, std::string_view iv,
                                            std::string_view cipher, Padding padding) {
    return run(false, key, iv, cipher, padding);
}

std::string randomBytes(std::size_t count) {
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("the system random source failed");
    return out;
}

// The constructor is private, so this check guarantees that key_ holds 32 bytes in every Cipher
// made from a key.
std::optional<Cipher> Cipher::create(std::string_view key) {
    if (key.size() != kKeySize) return std::nullopt;
    return Cipher(std::string(key));
}

std::string Cipher::encrypt(std::string_view plain) const {
    // A new IV for each call makes equal texts encrypt differently. A 5-byte text gives 16 + 16
    // bytes, or 44 Base64 characters.
    const std::string iv = randomBytes(kIvSize);
    const auto body = aes256CbcEncrypt(key_, iv, plain, Padding::Pkcs5);
    if (!body) throw std::runtime_error("encryption failed");
    return base64Encode(iv + *body);
}

std::optional<std::string> Cipher::decrypt(std::string_view text) const {
    // encrypt never yields an empty text, so this case cannot clash with a real message.
    if (text.empty()) return std::string();
    const auto bytes = base64Decode(text);
    if (!bytes || bytes->size() < kIvSize + 16) return std::nullopt;
    const std::string_view all(*bytes);
    return aes256CbcDecrypt(key_, all.substr(0, kIvSize), all.substr(kIvSize), Padding::Pkcs5);
}

std::optional<Cipher::Opened> Cipher::open(std::string_view text) const {
    if (text.empty()) return Opened{std::string(), true};
    const auto bytes = base64Decode(text);
    // At least one block after the IV means the plaintext has 16 bytes or more, which the padding
    // loop below relies on for its indexes.
    if (!bytes || bytes->size() < kIvSize + 16 || (bytes->size() - kIvSize) % 16 != 0) return std::nullopt;
    const std::string_view all(*bytes);
    // Without padding handling OpenSSL returns the last block as it is, so wrong padding is not
    // refused here.
    auto plain = aes256CbcDecrypt(key_, all.substr(0, kIvSize), all.substr(kIvSize), Padding::None);
    if (!plain) return std::nullopt;
    // Every one of the last 16 bytes is looked at, whatever the padding length says.
    const std::size_t n = plain->size();
    const unsigned pad = static_cast<unsigned char>((*plain)[n - 1]);
    // Unsigned wrap-around sets the high bits when out of range: pad 0 wraps in the first term,
    // pad 17 in the second.
    unsigned bad = ((pad - 1u) >> 8) | ((16u - pad) >> 8);  // nonzero unless 1 <= pad <= 16
    for (unsigned i = 0; i < 16; ++i) {
        // With pad 3, i = 2 wraps and gives 1, while i = 3 gives 0. Bytes outside the padding are
        // still read, but their difference is multiplied away.
        const unsigned inPad = ((i - pad) >> 31) & 1u;  // 1 when i < pad
        const unsigned differs = static_cast<unsigned char>((*plain)[n - 1 - i]) ^ pad;
        bad |= inPad * differs;
    }
    const bool ok = bad == 0;
    // The cut is at most 16 and n at least 16, so the size cannot go below zero. For n = 32, pad
    // 11 leaves 21 bytes and bad padding leaves 31.
    const std::size_t cut = ok ? pad : 1;
    plain->resize(n - cut);
    return Opened{std::move(*plain), ok};
}

}  // namespace proto
