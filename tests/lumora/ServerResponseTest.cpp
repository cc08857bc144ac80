/*
 * Checks how XML answers and form text become typed values, and how the client's cipher and error
 * type behave on their own. Each response test parses a small document with the local helper and
 * hands its root element to the class under test. The cipher test walks one object through its
 * life: uninitialized, given a key, then offered a key it refuses. No server or session is
 * involved.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "SessionHarness.h"
#include "src/Lumora/LMCrypto.h"
#include "src/Lumora/LMError.h"
#include "src/Lumora/ServerResponse/LMGameStatus.h"
#include "src/Lumora/ServerResponse/LMLogin.h"
#include "src/Lumora/ServerResponse/LMVariables.h"

namespace nimbrel {
namespace {

// A parse failure is recorded with the offending XML, and the test carries on with the document as
// it stands. EXPECT is required here because the fatal ASSERT forms only work in functions
// returning void.
pugi::xml_document parse(const std::string& xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    return doc;
}

TEST(LMGameStatus, AFlagIsOnOnlyForTheTextOne) {
    // The match is on the exact text, so neither "true" nor a 1 with a leading space counts. The
    // last row has an empty child, which leaves a result without the element at all.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"<IsLumoraEnabled>1</IsLumoraEnabled>", true},
        {"<IsLumoraEnabled>0</IsLumoraEnabled>", false},
        {"<IsLumoraEnabled>true</IsLumoraEnabled>", false},
        {"<IsLumoraEnabled> 1</IsLumoraEnabled>", false},
        {"<IsLumoraEnabled/>", false},
        {"", false},
    };
    for (const auto& [child, on] : cases) {
        const auto doc = parse("<result>" + child + "</result>");
        EXPECT_EQ(LMGameStatus(doc.document_element()).IsLumoraEnabled(), on) << child;
    }
    const auto doc = parse(lumora_testing::statusResult(true, false, true));
    const LMGameStatus status(doc.document_element());
    EXPECT_TRUE(status.IsLumoraEnabled());
    EXPECT_FALSE(status.IsGameLoggingEnabled());
    EXPECT_TRUE(status.IsAnonymousLoggingEnabled());
    EXPECT_FALSE(status.ShowOfflineWarning());
    // A null node reads as off, like a missing element.
    EXPECT_FALSE(LMGameStatus(pugi::xml_node()).IsLumoraEnabled());
}

TEST(LMLogin, ReadsItsFields) {
    const auto doc = parse(
        "<result><InClass>1</InClass><ApiKey>abc</ApiKey><UniversalID>u-1</UniversalID>"
        "<ServerTime>1700000123</ServerTime><Continued>1</Continued></result>");
    const LMLogin login(doc.document_element());
    EXPECT_TRUE(login.InClass());
    EXPECT_EQ(login.ApiKey(), "abc");
    EXPECT_EQ(login.UniversalID(), "u-1");
    EXPECT_EQ(login.ServerTime(), 1700000123);
    EXPECT_TRUE(login.IsContinued());

    // Fractions are cut toward zero, text that is no number gives 0, and large values wrap to 32
    // bits: 4294967297 is 2^32 + 1 and becomes 1, while 2147483648 is 2^31 and becomes INT32_MIN.
    const std::vector<std::pair<std::string, std::int32_t>> times = {
        {"", 0},
        {" 42 ", 42},
        {"12.9", 12},
        {"-12.9", -12},
        {"x", 0},
        {"4294967297", 1},
        {"2147483648", INT32_MIN},
    };
    for (const auto& [text, value] : times) {
        const auto d = parse("<result><ServerTime>" + text + "</ServerTime></result>");
        EXPECT_EQ(LMLogin(d.document_element()).ServerTime(), value) << text;
    }
}

TEST(LMVariables, ReadsUrlEncodedTextAndElements) {
    // Elements are looked up without their namespace prefix, so g:level answers to "level", and an
    // element with children yields its inner markup as text.
    const auto doc = parse(
        "<result xmlns:g='urn:g'><g:level>3</g:level><empty/><name>Ra ven</name>"
        "<nested><a>1</a></nested><level2>x</level2></result>");
    // A repeated name keeps its last value, so coins ends as 12. A name without "=" is present but
    // has no value, which is why Has and Get differ for flag.
    const LMVariables v("coins=10&title=Big+Bird%21&flag&coins=12", doc.document_element());
    EXPECT_EQ(v.Get("coins"), "12");
    EXPECT_EQ(v.Get("title"), "Big Bird!");
    EXPECT_TRUE(v.Has("flag"));
    EXPECT_EQ(v.Get("flag"), std::nullopt);
    EXPECT_EQ(v.Get("level"), "3");
    EXPECT_FALSE(v.Has("empty")) << "children without content are left out";
    EXPECT_EQ(v.Get("name"), "Ra ven");
    EXPECT_EQ(v.Get("nested"), "<a>1</a>");
    EXPECT_FALSE(v.Has("missing"));
}

TEST(LMVariables, NamesWithoutValuesBecomeJsonNulls) {
    LMVariables v = LMVariables::FromStringArray({"a", "b"});
    v.Set("b", "2");
    EXPECT_EQ(v.ToJson(), nlohmann::json::parse(R"({"a":null,"b":"2"})"));
    EXPECT_EQ(LMVariables().ToJson(), nlohmann::json::object());
}

TEST(LMCrypto, MatchesTheWireCipherAndUsesAFreshIvEachTime) {
    LMCrypto crypto;
    EXPECT_FALSE(crypto.IsInitialized());
    // Use before Init is a logic_error, unlike the runtime_error that damaged text gives below.
    EXPECT_THROW(crypto.Encrypt("x"), std::logic_error);
    crypto.Init(lumora_testing::kKey);
    EXPECT_TRUE(crypto.IsInitialized());
    const std::string text = "{\"GameKey\":\"k\",\"Name\":\"r\u00E4ven\"}";
    const std::string a = crypto.Encrypt(text);
    const std::string b = crypto.Encrypt(text);
    EXPECT_NE(a, b);
    EXPECT_EQ(crypto.Decrypt(a), text);
    EXPECT_EQ(crypto.Decrypt(b), text);
    EXPECT_EQ(crypto.Decrypt(""), "");
    // The samples fail in different ways: characters outside the alphabet, valid Base64 of only
    // three bytes, and a real message missing its final Base64 group.
    for (const std::string& bad : std::vector<std::string>{"not base64!", "AAAA", a.substr(0, a.size() - 4)})
        EXPECT_THROW(crypto.Decrypt(bad), std::runtime_error) << bad;
    EXPECT_THROW(crypto.Init("short key"), std::invalid_argument);
    EXPECT_EQ(crypto.Decrypt(a), text) << "a refused key leaves the cipher as it was";
}

TEST(LMError, CarriesItsNameAndMessage) {
    const LMError e(LMError::MSG_NotLoggedIn);
    EXPECT_EQ(e.name(), "Lumora Error");
    // what() returns a C string, so STREQ is needed to compare the characters and not the
    // pointers.
    EXPECT_STREQ(e.what(),
                 "\u00B7\u00B7 LM \u00B7 Error \u00B7 \"No ApiKey (You are logged out)!\" \u00B7\u00B7");
}

}  // namespace
}  // namespace nimbrel
