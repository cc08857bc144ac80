#pragma once
// The dialog set of the research-server client: the login dialog, the message dialog, the
// connection widget, the wait animation and the survey questions, reached through
// LMDialogs::GetDialogs().

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "engine/overlay/FrameAnimation.h"
#include "engine/overlay/OverlayClip.h"
#include "src/Lumora/LMCallbacks.h"
#include "src/Lumora/LMErrorEvent.h"

namespace nimbrel {

class LMLogin;

class ILMDlgLogin {
  public:
    virtual ~ILMDlgLogin() = default;
    virtual std::shared_ptr<engine::OverlayClip> MC() const = 0;
    // Called after a successful registered login (never after an anonymous one).
    virtual void OnSuccess(std::function<void(const LMLogin&)> handler) = 0;
    // Called after a failed login.
    virtual void OnFailure(std::function<void(const LMErrorEvent&)> handler) = 0;
    // Fills whichever is given.
    virtual void SetTexts(std::optional<std::string> username, std::optional<std::string> password = {}) = 0;
    virtual std::string Username() const = 0;
    virtual void SetUsername(const std::string& text) = 0;
    virtual std::string Password() const = 0;
    virtual void SetPassword(const std::string& text) = 0;
    // Readies the dialog for display: enabled, fields from the login memory, error cleared,
    // focus on the first field still to fill.
    virtual void Prepare(int stage) = 0;
    // Sets the user-code mode and presses the login button.
    virtual void ClickLoginButton(bool useUserCode = false) = 0;
    virtual void LoginAnonymous() = 0;
};

class ILMDlgMessage {
  public:
    virtual ~ILMDlgMessage() = default;
    virtual std::shared_ptr<engine::OverlayClip> MC() const = 0;
    virtual std::string Header() const = 0;
    virtual void SetHeader(const std::string& text) = 0;
    virtual std::string Message() const = 0;
    virtual void SetMessage(const std::string& text) = 0;
    virtual void OnTryAgain(std::function<void()> handler) = 0;
    virtual void OnBackToMain(std::function<void()> handler) = 0;
    // Enabled: full opacity. Disabled: 30 % opacity, and the handler is cleared.
    virtual void EnableTryAgain(bool enable = true) = 0;
    virtual void EnableBackToMain(bool enable = true) = 0;
};

class ILMDlgConnWidget {
  public:
    virtual ~ILMDlgConnWidget() = default;
    virtual std::shared_ptr<engine::OverlayClip> MC() const = 0;
    virtual void OnClick(std::function<void()> handler) = 0;
    // The text becomes "Not " + name + "?".
    virtual void Username(const std::string& name) = 0;
};

class ILMDialogs {
  public:
    virtual ~ILMDialogs() = default;
    virtual ILMDlgLogin& LoginDialog() = 0;
    virtual ILMDlgMessage& MessageDialog() = 0;
    virtual ILMDlgConnWidget& ConnectionWidget() = 0;
    virtual std::shared_ptr<engine::FrameAnimation> WaitAnim() const = 0;
    // Called with the session's last HTTP status after every failed request; none: nothing.
    virtual void FailedAPICall(std::function<void(int)> handler) = 0;

    // Told when a survey question is answered (true) or skipped (false), with the survey
    // instance id, the survey id and the question id.
    using SurveyCloseHandler = std::function<void(bool answered, std::int32_t surveyInstanceID,
                                                  std::int32_t surveyID, const std::string& questionID)>;
    // Starts a survey from GetSurvey's result element (SurveyInstanceID, SurveyID, Questions):
    // everything of an earlier survey is dropped.
    virtual void SetSurvey(const pugi::xml_node& survey) = 0;
    // The dialog of the next question, or null when every question has been handed out. Each
    // answer or skip is sent at once and then reported to `onClose`. Throws LMError for a
    // question type that is none of the three.
    virtual std::shared_ptr<engine::OverlayClip> GetNextSurveyQuestion(SurveyCloseHandler onClose) = 0;
    // Sends the answers waiting to be sent, under the survey instance id, and empties the list.
    virtual void SubmitSurveyAnswers(LMSuccessCallback onSuccess = {}, LMFailureCallback onFailure = {}) = 0;
};

}  // namespace nimbrel
