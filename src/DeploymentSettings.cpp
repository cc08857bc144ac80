#include "src/DeploymentSettings.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace nimbrel {

namespace {
int parseGameId(const std::string& text, const std::string& where) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0)
        throw std::runtime_error(where + ": the game id must be a positive whole number, not \"" + text +
                                 "\"");
    return v;
}
}  // namespace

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
        if (key == "gameId") {
            if (!value.is_number_integer() || value.get<long long>() <= 0)
                throw bad("a positive whole number");
            gameId = value.get<int>();
        } else if (key == "gameKey" || key == "platform" || key == "serverUrl") {
            if (!value.is_string()) throw bad("a text");
            (key == "gameKey"    ? gameKey
             : key == "platform" ? platform
                                 : serverUrl) = value.get<std::string>();
        } else {
            throw std::runtime_error("the settings file " + file.string() + " has an unknown setting \"" +
                                     key + "\" (known: gameId, gameKey, platform, serverUrl)");
        }
    }
}

void DeploymentSettings::applyEnvironment(
    const std::function<std::optional<std::string>(const char*)>& lookup) {
    if (auto v = lookup("NIMBREL_GAME_ID")) gameId = parseGameId(*v, "NIMBREL_GAME_ID");
    if (auto v = lookup("NIMBREL_GAME_KEY")) gameKey = *v;
    if (auto v = lookup("NIMBREL_PLATFORM")) platform = *v;
    if (auto v = lookup("NIMBREL_SERVER_URL")) serverUrl = *v;
}

void DeploymentSettings::validate() const {
    if (gameId <= 0) throw std::invalid_argument("the game id must be a positive whole number");
    if (gameKey.empty()) throw std::invalid_argument("the game key must not be empty");
    if (platform.empty()) throw std::invalid_argument("the platform name must not be empty");
    if (!serverUrl.empty() && serverUrl.rfind("https://", 0) != 0 && serverUrl.rfind("http://", 0) != 0)
        throw std::invalid_argument("the server URL must begin with https:// or http://, not \"" + serverUrl +
                                    "\"");
}

}  // namespace nimbrel
