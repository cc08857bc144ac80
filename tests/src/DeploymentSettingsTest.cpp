/*
 * Checks how deployment settings are put together from built-in defaults, a JSON file, the
 * environment and the command line, applied in that order. Each layer replaces only the values it
 * names, and validate() then judges the result. Malformed input is already refused while its layer
 * is applied, whereas an unusable key, platform, URL or game id from the command line is found by
 * validate(), whose message names the layer the value came from. The environment is passed in as a
 * lookup function, so the tests never touch the real one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "src/DeploymentSettings.h"

namespace nimbrel {
namespace {

// The running test's name is part of the file name, so tests running side by side don't overwrite
// each other's settings. Removing a file that was never written is no error.
struct SettingsFile : ::testing::Test {
    std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("nimbrel-deploy-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         ".json");
    // Replaces the earlier contents, and the temporary stream closes at once, so applyFile can
    // read the text on the next line.
    void write(const std::string& text) { std::ofstream(file) << text; }
    void TearDown() override { std::filesystem::remove(file); }
};

TEST_F(SettingsFile, EachLayerOverridesTheOneBefore) {
    DeploymentSettings d;
    EXPECT_EQ(d.gameId, 18);
    EXPECT_EQ(d.gameKey, "3b7e19c5f0d2a86e4c17b9d03f5a2e68");
    EXPECT_EQ(d.platform, "Android");
    EXPECT_TRUE(d.serverUrl.empty());

    write(R"({"gameId": 7, "platform": "Linux", "serverUrl": "https://study.example.org/"})");
    d.applyFile(file);
    EXPECT_EQ(d.gameId, 7);
    EXPECT_EQ(d.platform, "Linux");
    EXPECT_EQ(d.gameKey, "3b7e19c5f0d2a86e4c17b9d03f5a2e68");  // not in the file: kept

    const std::map<std::string, std::string> environment = {{"NIMBREL_GAME_ID", "9"},
                                                            {"NIMBREL_SERVER_URL", "http://127.0.0.1:8080/"}};
    // An empty optional means that the variable is not set, and the value from the layer below
    // stays. Platform shows this: it is still "Linux" from the file.
    d.applyEnvironment([&](const char* name) -> std::optional<std::string> {
        const auto it = environment.find(name);
        return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    EXPECT_EQ(d.gameId, 9);
    EXPECT_EQ(d.serverUrl, "http://127.0.0.1:8080/");
    EXPECT_EQ(d.platform, "Linux");
    EXPECT_NO_THROW(d.validate());
}

TEST_F(SettingsFile, BadSettingsAreRejectedWithTheReason) {
    // Each text is paired with a fragment that the error must contain. A number in quotes is
    // refused for gameId, and "gamekey" shows that names are case-sensitive and that an unknown
    // one is an error instead of being skipped.
    const std::pair<const char*, const char*> files[] = {
        {"{not json", "not valid JSON"},      {"[1]", "one object"},
        {R"({"gameId": "18"})", "gameId"},    {R"({"gameId": -3})", "gameId"},
        {R"({"serverUrl": 5})", "serverUrl"}, {R"({"gamekey": "x"})", "unknown setting"},
    };
    for (const auto& [text, reason] : files) {
        write(text);
        DeploymentSettings d;
        try {
            d.applyFile(file);
            // ADD_FAILURE only records the failure and doesn't throw, so the handler below can't
            // swallow it.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
    // Text that isn't a number fails as soon as the environment is applied, but a URL with the
    // wrong scheme is accepted at first and refused by validate().
    DeploymentSettings d;
    EXPECT_THROW(d.applyEnvironment([](const char* n) -> std::optional<std::string> {
        return std::string(n) == "NIMBREL_GAME_ID" ? std::optional<std::string>("abc") : std::nullopt;
    }),
                 std::runtime_error);
    d.serverUrl = "ftp://example.org/";
    EXPECT_THROW(d.validate(), std::invalid_argument);
    EXPECT_THROW(d.applyFile(file.string() + ".missing"), std::runtime_error);
}

// The key is the cipher's AES-256 key: exactly 32 bytes. A key of another length is refused at
// start-up, and the message says where it came from without showing it.
TEST_F(SettingsFile, AKeyThatIsNot32BytesIsRefusedNamingItsSourceButNotTheKey) {
    const std::string good = "0123456789abcdef0123456789ABCDEF";
    struct Key {
        std::string text;
        std::string problem;  // empty: the key is accepted
    };
    // Length is counted in bytes. The fifth key has 31 plain characters and one of two bytes, 33
    // bytes in all, and is refused despite its 32 characters; the sixth has 16 characters of two
    // bytes, 32 bytes in all, and passes.
    const Key keys[] = {
        {"0123456789abcdef0123456789ABCDE", "32 characters long (AES-256), not 31"},
        {"0123456789abcdef0123456789ABCDEFx", "32 characters long (AES-256), not 33"},
        {"", "32 characters long (AES-256), not empty"},
        {"k", "not 1"},
        // 32 characters, but the last takes two bytes in UTF-8.
        {"0123456789abcdef0123456789ABCDE\u00e9", "32 bytes long (AES-256), not 33 bytes: 32 characters"},
        // 16 characters of two bytes each.
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
         ""},
        {good, ""},
    };
    enum class Source { Default, File, Environment };
    const auto environmentWith = [](std::map<std::string, std::string> values) {
        // The map is captured by value, so the returned lookup keeps working after environmentWith
        // has returned.
        return [values](const char* name) -> std::optional<std::string> {
            const auto it = values.find(name);
            return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
    };
    for (const auto& [key, problem] : keys) {
        // Each of the 7 keys is tried from each of the 3 sources, 21 runs in all, since the source
        // changes the message but not the verdict.
        for (const Source source : {Source::Default, Source::File, Source::Environment}) {
            DeploymentSettings d;
            std::string named;
            switch (source) {
                case Source::Default:  // as if the built-in key were this one
                    d.gameKey = key;
                    named = "the game key from the built-in default ";
                    break;
                case Source::File:
                    write("{\"gameKey\": \"" + key + "\"}");
                    d.applyFile(file);
                    // An environment that sets something else must not take over as the source of
                    // the key.
                    d.applyEnvironment(environmentWith({{"NIMBREL_PLATFORM", "Linux"}}));
                    named = "the game key from the settings file " + file.string() + " ";
                    break;
                case Source::Environment:  // over a usable key from the file
                    write("{\"gameKey\": \"" + good + "\"}");
                    d.applyFile(file);
                    d.applyEnvironment(environmentWith({{"NIMBREL_GAME_KEY", key}}));
                    named = "the game key from NIMBREL_GAME_KEY ";
                    break;
            }
            SCOPED_TRACE(named + "\"" + key + "\"");
            // Holds for the empty key too: a variable that is set but empty overrides the usable
            // key from the file instead of falling back to it.
            EXPECT_EQ(d.gameKey, key);
            if (problem.empty()) {
                EXPECT_NO_THROW(d.validate());
                continue;
            }
            try {
                d.validate();
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& e) {
                const std::string message = e.what();
                EXPECT_EQ(message.rfind(named, 0), 0u) << message;
                EXPECT_NE(message.find(problem), std::string::npos) << message;
                // Shorter keys are left out because a text like "k" also turns up in ordinary
                // words of the message, such as "key".
                if (key.size() >= 8) {  // not even a part of the key
                    EXPECT_EQ(message.find(key.substr(0, 8)), std::string::npos) << message;
                }
                if (source == Source::Environment) {
                    // The file did supply a key, but it was overridden, so naming the file would
                    // send the reader to the wrong place.
                    EXPECT_EQ(message.find("settings file"), std::string::npos) << message;
                }
            }
        }
    }
}

// Every refused value is reported with the setting it belongs to and the place it came from.
TEST_F(SettingsFile, EveryRefusedValueNamesTheSettingAndItsSource) {
    // Two bad values at once. validate() reports one at a time, the platform before the URL, so
    // the URL shows up only after the platform is corrected.
    write(R"({"platform": "", "serverUrl": "ftp://from.file/"})");
    // Turns the outcome into text that can be compared whole. An exception of another type isn't
    // caught and fails the test.
    const auto refusal = [](const DeploymentSettings& d) {
        try {
            d.validate();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    const auto none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    // A lookup in which a single variable is set. It keeps copies of the two pointers, which stay
    // valid because the callers pass string literals.
    const auto only = [](const char* variable, const char* value) {
        return [=](const char* name) -> std::optional<std::string> {
            return std::string(name) == variable ? std::optional<std::string>(value) : std::nullopt;
        };
    };

    DeploymentSettings d;
    d.applyFile(file);
    d.applyEnvironment(none);
    EXPECT_EQ(refusal(d), "the platform name from the settings file " + file.string() + " must not be empty");
    // The layers pile up on the same object: the platform given here still holds when the next
    // calls bring other values.
    d.applyEnvironment(only("NIMBREL_PLATFORM", "Linux"));
    EXPECT_EQ(refusal(d), "the server URL from the settings file " + file.string() +
                              " must begin with https:// or http://, not \"ftp://from.file/\"");
    d.applyEnvironment(only("NIMBREL_SERVER_URL", "gopher://from.environment/"));
    EXPECT_EQ(refusal(d),
              "the server URL from NIMBREL_SERVER_URL must begin with https:// or http://, not "
              "\"gopher://from.environment/\"");
    // An empty optional means that the option was not given, so the game id keeps its earlier
    // value.
    d.applyCommandLine(std::nullopt, "ftp://from.command.line/");
    EXPECT_EQ(refusal(d),
              "the server URL from the command line (--server) must begin with https:// or http://, not "
              "\"ftp://from.command.line/\"");
    // The URL is usable now, which leaves the negative id as the only thing to refuse.
    d.applyCommandLine(-4, "https://study.example.org/");
    EXPECT_EQ(refusal(d),
              "the game id from the command line (--game-id) must be a positive whole number, not -4");
    d.applyCommandLine(5, std::nullopt);
    EXPECT_EQ(refusal(d), "accepted");
    // The last call named no server, so the URL from the call before it is kept.
    EXPECT_EQ(d.serverUrl, "https://study.example.org/");
}

}  // namespace
}  // namespace nimbrel
