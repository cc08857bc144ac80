/*
 * Checks AES-256-CBC at two levels: the raw functions against NIST vectors, then the message
 * format built on them. The raw functions take key, IV and padding explicitly, while the Cipher
 * object holds a key and puts a new IV in front of each ciphertext. The message tests use the raw
 * functions to look inside what the object produces.
 */
#include <gtest/gtest.h>

#include "proto/Base64.h"
#include "proto/Cipher.h"

namespace {

// Takes two digits at a time, so "6bc1" becomes the bytes 0x6b and 0xc1. A single digit left at
// the end is ignored.
std::string hex(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
    return out;
}

// NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt) and F.2.6 (CBC-AES256.Decrypt).
const std::string kKey = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::string kIv = hex("000102030405060708090a0b0c0d0e0f");
const std::string kPlain =
    hex("6bc1bee22e409f96e93d7e117393172a"
        "ae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52ef"
        "f69f2445df4f9b17ad2b417be66c3710");
const std::string kCipher =
    hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"
        "9cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461"
        "b2eb05e2c39be9fcda6c19078c6a9d1b");

TEST(Cipher, MatchesNistCbcAes256Vectors) {
    // The 64 bytes are four whole blocks, so they can be processed without padding and the output
    // has the same length.
    EXPECT_EQ(proto::aes256CbcEncrypt(kKey, kIv, kPlain, proto::Padding::None), kCipher);
    EXPECT_EQ(proto::aes256CbcDecrypt(kKey, kIv, kCipher, proto::Padding::None), kPlain);
}

TEST(Cipher, PadsWithPkcs5AfterTheNistBlocks) {
    // A whole number of blocks gains one full block of padding: the NIST blocks come first unchanged.
    const auto padded = proto::aes256CbcEncrypt(kKey, kIv, kPlain, proto::Padding::Pkcs5);
    ASSERT_TRUE(padded.has_value());
    ASSERT_EQ(padded->size(), kPlain.size() + 16);
    // In CBC a block depends only on itself and those before it, so the added padding block cannot
    // change the first 64 bytes.
    EXPECT_EQ(padded->substr(0, kCipher.size()), kCipher);
    EXPECT_EQ(proto::aes256CbcDecrypt(kKey, kIv, *padded, proto::Padding::Pkcs5), kPlain);
}

TEST(Cipher, MessageIsIvFollowedByCiphertextInBase64) {
    const auto cipher = proto::Cipher::create(kKey);
    ASSERT_TRUE(cipher.has_value());
    const std::string text = R"({"GameKey":"k","Score":12})";
    const std::string message = cipher->encrypt(text);
    const auto bytes = proto::base64Decode(message);
    ASSERT_TRUE(bytes.has_value());
    // The text has 26 bytes and pads to 32, with the 16-byte IV in front.
    ASSERT_EQ(bytes->size(), 16 + 32u);
    EXPECT_EQ(proto::aes256CbcDecrypt(kKey, bytes->substr(0, 16), bytes->substr(16), proto::Padding::Pkcs5),
              text);
    EXPECT_EQ(cipher->decrypt(message), text);
    // A fresh IV per message: the same text never encrypts to the same message twice.
    EXPECT_NE(cipher->encrypt(text), message);
}

TEST(Cipher, RejectsBadKeysAndDamagedMessages) {
    EXPECT_FALSE(proto::Cipher::create("short").has_value());
    EXPECT_FALSE(proto::Cipher::create(std::string(33, 'k')).has_value());
    const auto cipher = proto::Cipher::create(kKey);
    ASSERT_TRUE(cipher.has_value());
    // Empty input is not an error and decrypts to empty text.
    EXPECT_EQ(cipher->decrypt(""), "");

    // These 33 bytes pad to 48, giving 64 with the IV. Dropping the last block leaves 32 bytes of
    // text ending in ".", value 46, which is no valid padding length for a 16-byte block, so the
    // loss is noticed.
    const std::string good = cipher->encrypt("some text that spans two blocks..");
    const auto bytes = *proto::base64Decode(good);
    const std::string damaged[] = {
        "not base64!",
        proto::base64Encode(bytes.substr(0, 16)),                 // IV only
        proto::base64Encode(bytes.substr(0, bytes.size() - 16)),  // truncated: last block lost
        proto::base64Encode(bytes.substr(0, bytes.size() - 3)),   // not a whole block
        proto::base64Encode(bytes.substr(0, 15)),                 // shorter than an IV
    };
    for (const auto& text : damaged)
        EXPECT_FALSE(cipher->decrypt(text).has_value()) << text;

    const auto other = proto::Cipher::create(std::string(32, 'x'));
    const auto wrong = other->decrypt(good);
    // A wrong key can by chance leave bytes that look like valid padding, so either a refusal or
    // different text is accepted.
    EXPECT_TRUE(!wrong.has_value() || *wrong != "some text that spans two blocks..");
}

}  // namespace
