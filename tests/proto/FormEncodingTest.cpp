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

}  // namespace
