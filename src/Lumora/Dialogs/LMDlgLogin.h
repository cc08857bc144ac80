#pragma once
// The login dialog: user name and password fields, the login button, a link to the research
// server's pages, an error line, and the login memory store (the user name and the ids of the
// last logins; the password is kept in the credential vault, never in the store file).

#include <functional>
#include <memory>
#include <string>

#include "engine/overlay/FrameAnimation.h"
#include "engine/overlay/InputField.h"
#include "engine/overlay/NativeOverlay.h"
#include "engine/overlay/OverlayButton.h"
#include "engine/store/CredentialVault.h"
#include "engine/store/LocalStore.h"
#include "src/Lumora/Dialogs/ILMDialogs.h"

namespace engine {
class Random;
}

namespace nimbrel {

class ILMSession;
class ILMDlgConnWidget;
class LMGameStatus;

class LMDlgLogin final : public ILMDlgLogin {
  public:
    static constexpr std::string_view STORE_NAME = "LMDialogsAPI_2F93633BE6C5";
    static constexpr std::string_view EMPTY_FIELDS = "Username and Password fields must not be empty.";
    static constexpr std::string_view EMPTY_BODY =
        "Your login is either invalid or your internet connection is not working.";
    static constexpr std::string_view INVALID_XML = "Invalid XML returned from server.";

    struct Services {
        engine::NativeOverlay& overlay;
        ILMSession& session;
        ILMDlgConnWidget& widget;
        engine::LocalStore& store;
        engine::CredentialVault& vault;
        engine::Random& random;
        // The dialog set's wait animation, shown while a login is in flight.
        std::shared_ptr<engine::FrameAnimation> wait;
        // Opens an address in the browser.
        std::function<void(const std::string&)> openUrl;
    };
    explicit LMDlgLogin(Services s);
    ~LMDlgLogin() override;

    std::shared_ptr<engine::OverlayClip> MC() const override { return clip_; }
    void OnSuccess(std::function<void(const LMLogin&)> handler) override { onSuccess_ = std::move(handler); }
    void OnFailure(std::function<void(const LMErrorEvent&)> handler) override {
        onFailure_ = std::move(handler);
    }
    void SetTexts(std::optional<std::string> username, std::optional<std::string> password) override;
    std::string Username() const override { return user_->text(); }
    void SetUsername(const std::string& text) override { user_->setText(text); }
    std::string Password() const override { return pass_->text(); }
    void SetPassword(const std::string& text) override { pass_->setText(text); }
    void Prepare(int stage) override;
    void ClickLoginButton(bool useUserCode = false) override;
    void LoginAnonymous() override;

    // The error line's text.
    std::string errorText() const;
    bool enabled() const { return enabled_; }
    engine::InputField& usernameField() { return *user_; }
    engine::InputField& passwordField() { return *pass_; }
    engine::OverlayButton& loginButton() { return *login_; }
    engine::OverlayButton& linkButton() { return *link_; }
    // The spinner shown while a login is in flight.
    std::shared_ptr<engine::FrameAnimation> waitAnim() const { return wait_; }

    // The text a failed login shows.
    static std::string failureText(const LMErrorEvent& error);

  private:
    void pressLogin();
    void enable();
    void disable();
    void succeeded(const LMLogin& login);
    void failed(const LMErrorEvent& error);
    // Makes the login `call` with the dialog's own handlers; a session that refuses every call
    // (never set up) is reported in the dialog instead of ending the program.
    void send(const char* what, const std::function<void(LMLoginCallback, LMFailureCallback)>& call);
    void rememberPassword(const std::string& password);

    Services s_;
    std::shared_ptr<engine::OverlayClip> clip_;
    std::shared_ptr<engine::InputField> user_, pass_;
    std::shared_ptr<engine::OverlayButton> login_, link_;
    std::shared_ptr<engine::TextField> error_;
    std::shared_ptr<engine::FrameAnimation> wait_;
    std::function<void(const LMLogin&)> onSuccess_;
    std::function<void(const LMErrorEvent&)> onFailure_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // callbacks outliving the dialog
    int stage_ = 0;
    bool userCode_ = false;
    bool enabled_ = true;
};

}  // namespace nimbrel
