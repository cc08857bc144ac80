/*
 * Joins an exception class to a table of compile-time message texts. The session throws with one
 * of them when it is used before Initialize, but passes others to the failure callback as the text
 * of a refusal, so a message here does not by itself mean an exception.
 */
#pragma once
// The research-server client's error type, thrown only for misuse (an uninitialised session,
// reserved game-data names, an unknown survey type), and the fixed messages the client reports.

#include <stdexcept>
#include <string>
#include <string_view>

namespace nimbrel {

class LMError : public std::runtime_error {
  public:
    // The base class keeps its own copy of the text, so the view need only stay valid during
    // construction.
    explicit LMError(std::string_view message) : std::runtime_error(std::string(message)) {}

    static constexpr std::string_view Name = "Lumora Error";
    std::string_view name() const { return Name; }

    // Comes ahead of the other refusals, but only once a game status is held.
    static constexpr std::string_view MSG_LumoraDisabled =
        "\u00B7\u00B7 LM \u00B7 Error \u00B7 \"Lumora Server is disabled!\" \u00B7\u00B7";
    static constexpr std::string_view MSG_GameLoggingDisabled =
        "\u00B7\u00B7 LM \u00B7 Error \u00B7 \"Game Logging is disabled!\" \u00B7\u00B7";
    // Reported only when general game logging is on, because that switch is tested first.
    static constexpr std::string_view MSG_AnonymLoggingDisabled =
        "\u00B7\u00B7 LM \u00B7 Error \u00B7 \"Anonymous Game Logging is disabled!\" \u00B7\u00B7";
    static constexpr std::string_view MSG_NotInitialized =
        "\u00B7\u00B7 LM \u00B7 Error \u00B7 \"Lumora Session object not initialized!\" \u00B7\u00B7";
    // Covers both registered-only and logging calls made with no login held.
    static constexpr std::string_view MSG_NotLoggedIn =
        "\u00B7\u00B7 LM \u00B7 Error \u00B7 \"No ApiKey (You are logged out)!\" \u00B7\u00B7";
    static constexpr std::string_view MSG_GDInvalidArgs =
        "\u00B7\u00B7 LM \u00B7 Error \u00B7 GameData \u00B7 \"Usage of reserved words!\" \u00B7\u00B7";
    static constexpr std::string_view MSG_AnonymNotAllowed =
        "\u00B7\u00B7 LM \u00B7 Error \u00B7 \"Function restricted to registered users!\" \u00B7\u00B7";
    static constexpr std::string_view MSG_NoInternet =
        "Your login is either invalid or your internet connection is not working.";
    static constexpr std::string_view MSG_InvalidXML = "Invalid XML returned from server.";
    static constexpr std::string_view MSG_UserPassEmpty = "Username and Password fields must not be empty.";
    static constexpr std::string_view MSG_InvalidSurveyType =
        "\u00B7\u00B7 LM \u00B7 Error \u00B7 \"Invalid survey type\" \u00B7\u00B7";
};

}  // namespace nimbrel
