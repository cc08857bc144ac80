/*
 * Checks the percent-encoding used for form bodies and the decoders that undo it. Most tests walk
 * a table of input and expected output, and print the input on a mismatch so the failing row can
 * be told. One test sends every byte value through encoder and decoder, and the last ones pin what
 * strict decoding and form parsing refuse by returning nullopt.
 */
#include <gtest/gtest.h>

#include "proto/FormEncoding.h"

namespace {

TEST(FormEncoding, KeepsOnlyUnreservedCharactersAndEscapesEveryOtherByte) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},  // a space is %20, never '+'
        {"1+1=2&x", "1%2B1%3D2%26x"},
        {"/?#[]@!$'()*,;%", "%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%25"},
        {"\xC3\xA9", "%C3%A9"},  // UTF-8 bytes one by one, upper-case hex
        {std::string_view("\0\x7F\xFF", 3), "%00%7F%FF"},
    };
    for (const auto& [plain, encoded] : cases)
        EXPECT_EQ(proto::formEncoded(plain), encoded) << plain;
}

TEST(FormEncoding, JoinsFieldsInTheOrderGiven) {
    // Sorting by name would put Data before ID, so this fails if the fields pass through an
    // ordered map.
    EXPECT_EQ(proto::formEncoded(proto::FormFields{{"ID", "18"}, {"Data", "ab+/="}, {"_method", "DELETE"}}),
              "ID=18&Data=ab%2B%2F%3D&_method=DELETE");
    EXPECT_EQ(proto::formEncoded(proto::FormFields{{"a b", "c&d"}}), "a%20b=c%26d");
    EXPECT_EQ(proto::formEncoded(proto::FormFields{}), "");
}

TEST(FormEncoding, DecodesAsHtmlFormsDoIncludingWhatEarlierClientsSent) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a%20b", "a b"},
        {"a+b", "a b"},                        // '+' for a space, as HTML forms and earlier clients send it
        {"abcXYZ019*-._~", "abcXYZ019*-._~"},  // unescaped '*' and '~'
        {"%2b%2B%7e%7E", "++~~"},              // hex in either case
        {"%C3%A9%00", std::string_view("\xC3\xA9\0", 3)},
        {"%25%32%30", "%20"},  // decoded once, never twice
        {"", ""},
    };
    for (const auto& [encoded, plain] : cases)
        EXPECT_EQ(proto::percentDecoded(encoded), plain) << encoded;
    // In a URL path '+' is itself.
    EXPECT_EQ(proto::percentDecoded("a+b%20c", proto::Plus::IsPlus), "a+b c");
}

TEST(FormEncoding, EveryByteSurvivesARoundTrip) {
    std::string all;
    // The counter is an int because an eight-bit one could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(proto::percentDecoded(proto::formEncoded(all)), all);
    const auto form = proto::parseForm(proto::formEncoded(proto::FormFields{{"k =&+", all}}));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->at("k =&+"), all);
}

TEST(FormEncoding, AMalformedEscapeFailsStrictlyAndStaysAsItIsLeniently) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"%", "%"}, {"a%4", "a%4"}, {"%4g", "%4g"}, {"%zz%41", "%zzA"}, {"100%", "100%"},
    };
    // Lenient decoding goes on after a bad escape: "%zz%41" keeps "%zz" and still turns "%41" into
    // "A".
    for (const auto& [encoded, lenient] : cases) {
        EXPECT_EQ(proto::percentDecoded(encoded), std::nullopt) << encoded;
        EXPECT_EQ(proto::percentDecodedLenient(encoded), lenient) << encoded;
    }
}

TEST(FormEncoding, ParsesAFormStrictly) {
    // The text must be split at '&' and '=' before it is decoded, or an escaped separator inside a
    // value would cut it.
    const auto form = proto::parseForm("ID=18&Data=a%2Bb+c&empty=");
    ASSERT_TRUE(form);
    EXPECT_EQ(*form, (std::map<std::string, std::string>{{"ID", "18"}, {"Data", "a+b c"}, {"empty", ""}}));
    EXPECT_EQ(proto::parseForm(""), (std::map<std::string, std::string>{}));
    // Empty fields, a missing '=', an empty name, a bad escape and a repeated name each fail the
    // whole form.
    for (const std::string_view bad : {"a=1&&b=2", "a=1&", "&a=1", "novalue", "=1", "a=%zz", "a=1&a=2"})
        EXPECT_EQ(proto::parseForm(bad), std::nullopt) << bad;
}

}  // namespace
