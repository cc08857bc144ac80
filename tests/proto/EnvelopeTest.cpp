/*
 * Checks that an answer envelope survives being written and read back, and which texts the reader
 * refuses or only partly understands.
 */
#include <gtest/gtest.h>

#include "proto/Envelope.h"

namespace {

TEST(Envelope, RoundTripsDataAndError) {
    const std::string ok = proto::buildEnvelope({200, std::string("QUJD"), std::nullopt});
    const auto a = proto::readEnvelope(ok);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->httpCode, 200);
    // The data comes back as the Base64 text that went in, since the envelope does not decode it.
    EXPECT_EQ(a->data, "QUJD");
    EXPECT_FALSE(a->error.has_value());

    // The message contains markup characters, so it only returns intact if the writer escapes
    // them.
    const std::string failed =
        proto::buildEnvelope({401, std::nullopt, std::string("Wrong <name> & \"password\"")});
    const auto b = proto::readEnvelope(failed);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->httpCode, 401);
    EXPECT_FALSE(b->data.has_value());
    EXPECT_EQ(b->error, "Wrong <name> & \"password\"");
}

TEST(Envelope, RejectsTextsWithoutAnHttpCode) {
    const char* bad[] = {"", "not xml", "<response><Data>x</Data></response>",
                         "<response><http_code>200</response>"};
    for (const char* text : bad)
        EXPECT_FALSE(proto::readEnvelope(text).has_value()) << text;
    // A code element that holds no number is accepted and reads as 0, and the root element's name
    // does not matter.
    const auto odd = proto::readEnvelope("<r><http_code>abc</http_code></r>");
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ(odd->httpCode, 0);
}

TEST(Envelope, DoesNotExpandDeclaredEntities) {
    // Expanding b would give four copies of a, 40 letters in a row, so finding even four would
    // show that expansion took place.
    const char* hostile =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
        "<r><http_code>200</http_code><Error>&b;</Error></r>";
    const auto e = proto::readEnvelope(hostile);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->error->find("aaaa"), std::string::npos);
}

}  // namespace
