/*
 * Builds up the settings for reaching the research server in layers and checks the result. Each
 * apply method overwrites only the values its source gives and records that source beside them, so
 * the order of the calls decides precedence: file, then environment, then command line. validate()
 * comes last, since it judges the combined values and uses the recorded sources in its messages.
 */
#include "src/DeploymentSettings.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace nimbrel {

namespace {
// Accepts decimal digits only: from_chars skips no leading space and takes no plus sign. "18"
// gives 18, while "18x" stops before the end of the text, "0" is not positive and a number too
// large for int sets ec, so all three throw. `where` names the source in the message.
int parseGameId(const std::string& text, const std::string& where) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0)
        throw std::runtime_error(where + ": the game id must be a positive whole number, not \"" + text +
                                 "\"");
    return v;
}

// How many characters UTF-8 text holds: every byte that does not continue a character starts one.
std::size_t utf8Characters(const std::string& text) {
    // For example, "é" is the bytes C3 A9: C3 counts, while A9 masked with C0 gives 80 and does
    // not, so the result is 1.
    std::size_t n = 0;
    for (const unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// What is wrong with the length of a key that is not 32 bytes. The key itself is a secret and
// stays out of the text; its length does not.
std::string keyLengthProblem(const std::string& key) {
    // Call it only for a key of the wrong size. A key of 32 characters with one "é" among them has
    // 33 bytes, so the message gives both counts; otherwise "not 32" would puzzle whoever counted
    // the characters.
    if (key.empty()) return "must be 32 characters long (AES-256), not empty";
    const std::size_t characters = utf8Characters(key);
    if (characters == key.size())
        return "must be 32 characters long (AES-256), not " + std::to_string(key.size());
    return "must be 32 bytes long (AES-256), not " + std::to_string(key.size()) +
           " bytes: " + std::to_string(characters) + " characters, some of them outside ASCII";
}
}  // namespace

// The result is worded to fit after "from" in the messages of validate().
std::string DeploymentSettings::Origin::describe() const {
    switch (kind) {
        case Kind::File:
            return "the settings file " + where;
        case Kind::Environment:
            return where;
        case Kind::CommandLine:
            return "the command line (" + where + ")";
        case Kind::Default:
            break;
    }
    return "the built-in default";
}

// Values are stored as the loop meets them, so a throw at a later entry leaves the earlier ones
// applied.
void DeploymentSettings::applyFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read the settings file " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error("the settings file " + file.string() + " is not valid JSON: " + e.what());
    }
    if (!doc.is_object())
        throw std::runtime_error("the settings file " + file.string() + " must hold one object");
    for (const auto& [key, value] : doc.items()) {
        // The binding goes in through an init-capture: not every compiler lets a lambda name it.
        const auto bad = [&, &name = key](const char* want) {
            return std::runtime_error("the settings file " + file.string() + ": \"" + name + "\" must be " +
                                      want);
        };
        const Origin fromFile{Origin::Kind::File, file.string()};
        if (key == "gameId") {
            // The JSON type counts, not just the value: 18 passes, but 18.0 is a floating-point
            // number and "18" a string, and both are refused.
            if (!value.is_number_integer() || value.get<long long>() <= 0)
                throw bad("a positive whole number");
            gameId = value.get<int>();
            gameIdFrom = fromFile;
        } else if (key == "gameKey" || key == "platform" || key == "serverUrl") {
            if (!value.is_string()) throw bad("a text");
            (key == "gameKey"    ? gameKey
             : key == "platform" ? platform
                                 : serverUrl) = value.get<std::string>();
            (key == "gameKey" ? gameKeyFrom : key == "platform" ? platformFrom : serverUrlFrom) = fromFile;
        } else {
            // Refusing unknown names makes a misspelt setting show up at once, where skipping it
            // would leave the default quietly in use.
            throw std::runtime_error("the settings file " + file.string() + " has an unknown setting \"" +
                                     key + "\" (known: gameId, gameKey, platform, serverUrl)");
        }
    }
}

// An empty text from `lookup` counts as set. For the game id it throws, for the key or platform it
// is stored and validate() refuses it, and for the server URL it replaces one from the file and so
// selects the embedded server.
void DeploymentSettings::applyEnvironment(
    const std::function<std::optional<std::string>(const char*)>& lookup) {
    if (auto v = lookup("NIMBREL_GAME_ID")) {
        gameId = parseGameId(*v, "NIMBREL_GAME_ID");
        gameIdFrom = {Origin::Kind::Environment, "NIMBREL_GAME_ID"};
    }
    // Each row ties a variable to the value and the origin it sets, so the two are updated
    // together.
    const std::tuple<const char*, std::string*, Origin*> texts[] = {
        {"NIMBREL_GAME_KEY", &gameKey, &gameKeyFrom},
        {"NIMBREL_PLATFORM", &platform, &platformFrom},
        {"NIMBREL_SERVER_URL", &serverUrl, &serverUrlFrom},
    };
    for (const auto& [name, value, from] : texts) {
        if (auto v = lookup(name)) {
            *value = *v;
            *from = {Origin::Kind::Environment, name};
        }
    }
}

// The id is stored unchecked; a zero or negative one is refused later by validate(), which then
// names --game-id as its source.
void DeploymentSettings::applyCommandLine(std::optional<int> id, std::optional<std::string> url) {
    if (id) {
        gameId = *id;
        gameIdFrom = {Origin::Kind::CommandLine, "--game-id"};
    }
    if (url) {
        serverUrl = std::move(*url);
        serverUrlFrom = {Origin::Kind::CommandLine, "--server"};
    }
}

// Stops at the first unusable value, in the order id, key, platform, URL.
void DeploymentSettings::validate() const {
    if (gameId <= 0)
        throw std::invalid_argument("the game id from " + gameIdFrom.describe() +
                                    " must be a positive whole number, not " + std::to_string(gameId));
    // size() counts bytes, which is what the cipher needs, not characters.
    if (gameKey.size() != 32)
        throw std::invalid_argument("the game key from " + gameKeyFrom.describe() + " " +
                                    keyLengthProblem(gameKey));
    if (platform.empty())
        throw std::invalid_argument("the platform name from " + platformFrom.describe() +
                                    " must not be empty");
    if (!serverUrl.empty() && serverUrl.rfind("https://", 0) != 0 && serverUrl.rfind("http://", 0) != 0)
        throw std::invalid_argument("the server URL from " + serverUrlFrom.describe() +
                                    " must begin with https:// or http://, not \"" + serverUrl + "\"");
}

}  // namespace nimbrel
