#pragma once
// Where and as what the game talks to its research server: the game id, the game key, the
// platform name and the server's base URL. Each comes from, in rising precedence: the defaults
// below, a settings file (JSON), environment variables, the command line. No base URL means the
// game starts its own research server in-process.
//
//   settings file   {"gameId": 18, "gameKey": "...", "platform": "Android", "serverUrl": "https://..."}
//   environment     NIMBREL_GAME_ID, NIMBREL_GAME_KEY, NIMBREL_PLATFORM, NIMBREL_SERVER_URL
//
// The key is never taken from the command line, where other users of the machine could read it
// in the process list; a file or the environment carries it. It is the AES-256 key of every
// request, so it must be 32 bytes (32 ASCII characters).
//
// Each setting remembers where its value came from, so a value that cannot be used is reported
// with its source.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace nimbrel {

struct DeploymentSettings {
    // Where one setting's value came from.
    struct Origin {
        enum class Kind { Default, File, Environment, CommandLine };
        Kind kind = Kind::Default;
        std::string where;  // the file's path, the variable's name or the option
        // "the built-in default", "the settings file /x/settings.json", "NIMBREL_GAME_KEY",
        // "the command line (--server)".
        std::string describe() const;
    };

    static constexpr int DEFAULT_GAME_ID = 18;
    static constexpr const char* DEFAULT_GAME_KEY = "3b7e19c5f0d2a86e4c17b9d03f5a2e68";
    static constexpr const char* DEFAULT_PLATFORM = "Android";

    int gameId = DEFAULT_GAME_ID;
    std::string gameKey = DEFAULT_GAME_KEY;
    std::string platform = DEFAULT_PLATFORM;
    std::string serverUrl;  // empty: the embedded server

    Origin gameIdFrom, gameKeyFrom, platformFrom, serverUrlFrom;

    // Throws std::runtime_error naming the file and what is wrong with it.
    void applyFile(const std::filesystem::path& file);
    // `lookup` answers an environment variable's value, or nullopt when it is not set.
    void applyEnvironment(const std::function<std::optional<std::string>(const char*)>& lookup);
    // The command line's game id and server URL, where given.
    void applyCommandLine(std::optional<int> gameId, std::optional<std::string> serverUrl);
    // Throws std::invalid_argument for a value that cannot be used, naming the setting and where
    // its value came from. The key itself is never part of the message.
    void validate() const;
};

}  // namespace nimbrel
