/*
 * Implements the session and the high-score interface in one object, so a screen's score requests
 * and its login checks end up at the same fake. A score-list request is stored together with its
 * callbacks, and nothing runs until the test calls answer() or fail(). Both act on the newest
 * stored request, so the screen must have asked before the test replies. Entries are not removed
 * after a reply, and the remaining overrides do nothing, return fixed values or throw.
 */
#pragma once
// A research-server session for the menu tests: logged in or not, registered or anonymous, and
// a log of the score-list requests, whose callbacks the test answers, refuses or fails.

#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/Lumora/ILMSession.h"

namespace nimbrel::testing {

class FakeSession final : public ILMSession, public ILMHighScores {
  public:
    bool loggedIn = true;
    bool anonymous = false;
    struct ListRequest {
        std::uint32_t limit, contextLimit;
        std::optional<std::string> tag;
        LMElementCallback onSuccess;
        LMFailureCallback onFailure;
    };
    std::vector<ListRequest> requests;

    // Answers the last request with `xml`.
    void answer(const std::string& xml) {
        // The XML is parsed before the callback is looked at, so a typo in a test's XML throws
        // here even when the request carries no success callback.
        auto doc = std::make_shared<pugi::xml_document>();
        if (!doc->load_string(xml.c_str())) throw std::invalid_argument("bad test XML: " + xml);
        const LMXmlElement result(doc);
        if (requests.back().onSuccess) requests.back().onSuccess(result);
    }
    // Only the type varies with the argument; the texts and the numeric code of the event stay the
    // same for each kind of failure.
    void fail(LMErrorEvent::Type type = LMErrorEvent::Type::IOError) {
        if (requests.back().onFailure)
            requests.back().onFailure(LMErrorEvent{type, "IOError", "failed", 0, {}});
    }

    // A table answer: rank, top scores, context scores.
    static std::string table(int rank, const std::vector<int>& top, const std::vector<int>& context) {
        // Scores are written in the order given, without sorting. table(12, {}, {510, 480, 300})
        // yields rank 12, an empty Highscores element and three ContextScore entries.
        std::string x = "<Result><Rank>" + std::to_string(rank) + "</Rank><Highscores>";
        for (int s : top)
            x += "<Highscore><Score>" + std::to_string(s) + "</Score></Highscore>";
        x += "</Highscores><ContextScores>";
        for (int s : context)
            x += "<ContextScore><Score>" + std::to_string(s) + "</Score></ContextScore>";
        return x + "</ContextScores></Result>";
    }

    void SubmitScore(double, std::optional<std::string>, LMSuccessCallback, LMFailureCallback) override {}
    void GetScoreList(std::uint32_t limit, std::uint32_t contextLimit, std::optional<std::string> tag,
                      LMElementCallback onSuccess, LMFailureCallback onFailure) override {
        // The callbacks are moved into the log and not called here, which lets a test look at the
        // screen while its request is still pending.
        requests.push_back({limit, contextLimit, std::move(tag), std::move(onSuccess), std::move(onFailure)});
    }

    std::int32_t GameID() const override { return 1; }
    std::string Platform() const override { return "Web"; }
    std::string PrivateKey() const override { return {}; }
    // Read from the public fields at each call, so a test can change the login state between two
    // steps.
    bool IsLoggedIn() const override { return loggedIn; }
    bool IsAnonymous() const override { return anonymous; }
    std::string LumoraURL() const override { return {}; }
    std::string LumoraAPIURL() const override { return {}; }
    std::string LastUserName() const override { return {}; }
    void SetLastUserName(const std::string&) override {}
    std::string LastPassword() const override { return {}; }
    void SetLastPassword(const std::string&) override {}
    void SetUniversalID(const std::string&) override {}
    std::int32_t LastHTTPStatus() const override { return 200; }
    // There is no object to return a reference to, so a screen that reaches for this part of the
    // session stops with an exception.
    ILMGameData& GameData() override { throw std::logic_error("not in the menu tests"); }
    ILMHighScores& HighScores() override { return *this; }
    ILMLogging& Logging() override { throw std::logic_error("not in the menu tests"); }
    ILMSurvey& Survey() override { throw std::logic_error("not in the menu tests"); }
    void SetDialogCallbacks(LMSuccessCallback, LMFailureCallback) override {}
    bool Initialize(std::int32_t, const std::string&, const std::string&,
                    std::optional<std::string>) override {
        return true;
    }
    bool HasQueuedRequests() const override { return false; }
    bool RetryQueuedRequest(LMSuccessCallback, LMFailureCallback) override { return false; }
    void GameStatus(LMStatusCallback, LMFailureCallback) override {}
    void LogIn(const std::string&, const std::string&, bool, LMLoginCallback, LMFailureCallback) override {}
    void LogInAnonymous(std::uint32_t, LMLoginCallback, LMFailureCallback) override {}
    void LogOut(LMSuccessCallback, LMFailureCallback) override {}
};

}  // namespace nimbrel::testing
