/*
 * Checks the Base64 encoder and decoder against published vectors, by round trips over binary
 * data, and with malformed text. Decoding returns an optional, so an empty result and a refusal
 * stay distinct.
 */
#include <gtest/gtest.h>

#include "proto/Base64.h"

namespace {

struct Vector {
    const char* plain;
    const char* encoded;
};

// RFC 4648, section 10.
constexpr Vector kRfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesAndDecodesTheRfcVectors) {
    for (const auto& v : kRfcVectors) {
        EXPECT_EQ(proto::base64Encode(v.plain), v.encoded) << v.plain;
        const auto decoded = proto::base64Decode(v.encoded);
        // The empty vector must decode to an empty string, not to a failure.
        ASSERT_TRUE(decoded.has_value()) << v.encoded;
        EXPECT_EQ(*decoded, v.plain);
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // Since 37 leaves remainder 1 when divided by 3, successive lengths pass through the three
    // padding cases: 0, 37 and 74 bytes need zero, two and one pad characters.
    for (std::size_t len = 0; len <= all.size(); len += 37) {
        const std::string part = all.substr(0, len);
        EXPECT_EQ(proto::base64Decode(proto::base64Encode(part)), part);
    }
    // The bits split into 62, 63 and 60, which covers both symbols of the standard alphabet.
    EXPECT_EQ(proto::base64Encode("\xfb\xff"), "+/8=");
}

TEST(Base64, RejectsMalformedText) {
    const char* bad[] = {
        "Zg",        // missing padding
        "Zg=",       // short group
        "Z===",      // too much padding
        "Zg==Zg==",  // padding in the middle
        "Zm9v\n",    // whitespace
        "Zm-v",      // URL-safe alphabet
        "Zh==",      // non-zero unused bits
        "Zm9=",      // non-zero unused bits with one pad
        "=Zm9",      // padding first
        "Zm9v YmFy",
    };
    for (const char* text : bad)
        EXPECT_FALSE(proto::base64Decode(text).has_value()) << text;
}

}  // namespace
