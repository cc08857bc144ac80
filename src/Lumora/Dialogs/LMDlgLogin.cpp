/*
 * Carries a login from the filled-in fields to the session's reply. Prepare fills the fields from
 * the store and the vault; pressLogin checks and remembers them, disables the dialog and hands the
 * request to send, whose callbacks end in succeeded or failed. The enabled_ flag bars a second
 * press while a login is in flight. Failure enables the dialog again, but success leaves it
 * disabled, so Prepare must run before the next showing. Anonymous logins share send and both
 * outcomes, yet use neither the fields nor the disabling.
 */
#include "src/Lumora/Dialogs/LMDlgLogin.h"

#include <cmath>
#include <iostream>
#include <pugixml.hpp>

#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/display/Image.h"
#include "src/Assets.h"
#include "src/Lumora/Dialogs/ILMDialogs.h"
#include "src/Lumora/ILMSession.h"
#include "src/Lumora/LMError.h"
#include "src/Lumora/ServerResponse/LMLogin.h"

namespace nimbrel {

namespace {

constexpr const char* kPasswordKey = "password";
constexpr double kIconAlpha = 0.3;

engine::Texture art(std::string_view file) {
    return Assets::getTexture("ui/dialogs/" + std::string(file));
}

}  // namespace

LMDlgLogin::LMDlgLogin(Services s) : s_(std::move(s)) {
    clip_ = std::make_shared<engine::OverlayClip>();
    clip_->addNamed("panel", std::make_shared<engine::Image>(art("login_panel.png")));
    clip_->setPivotX(300);
    clip_->setPivotY(210);

    auto& focus = s_.overlay.focus();
    auto userIcon = std::make_shared<engine::Image>(art("icon_user.png"));
    userIcon->setX(62);
    userIcon->setY(110);
    userIcon->setAlpha(kIconAlpha);
    clip_->addNamed("usrImg_mc", userIcon);
    user_ = std::make_shared<engine::InputField>(focus, 400, 56, art("input_field.png"));
    user_->setX(120);
    user_->setY(104);
    user_->format().setFontSize(24);
    clip_->addNamed("username_txt", user_);

    auto passIcon = std::make_shared<engine::Image>(art("icon_password.png"));
    passIcon->setX(62);
    passIcon->setY(186);
    passIcon->setAlpha(kIconAlpha);
    clip_->addNamed("passImg_mc", passIcon);
    pass_ = std::make_shared<engine::InputField>(focus, 400, 56, art("input_field.png"));
    pass_->setX(120);
    pass_->setY(180);
    pass_->setMasked(true);
    pass_->format().setFontSize(24);
    clip_->addNamed("password_txt", pass_);

    error_ = std::make_shared<engine::TextField>(520, 44, "", "MyFontVerdana", 18, 0xB00020);
    error_->setX(40);
    error_->setY(244);
    error_->setHAlign(engine::HAlign::Center);
    error_->setWordWrap(true);
    clip_->addNamed("error_txt", error_);

    login_ = std::make_shared<engine::OverlayButton>(focus, art("login_btn.png"), "",
                                                     art("login_btn_pressed.png"));
    login_->setX(180);
    login_->setY(292);
    clip_->addNamed("login_btn", login_);
    link_ = std::make_shared<engine::OverlayButton>(focus, art("link_btn.png"));
    link_->setX(150);
    link_->setY(358);
    clip_->addNamed("lmLink_btn", link_);

    // alive_ is the only owner of the flag, so this weak pointer expires with the dialog. The clip
    // is shared through MC and may live longer; a press on it then does nothing.
    const std::weak_ptr<bool> alive = alive_;
    login_->addEventListener(engine::Event::TRIGGERED, [this, alive](engine::Event& e) {
        e.stopPropagation();
        if (!alive.expired()) pressLogin();
    });
    link_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event& e) {
        e.stopPropagation();
        if (s_.openUrl) s_.openUrl(s_.session.LumoraURL());
    });
    // Enter in the user name moves on to the password with its text selected; Enter in the
    // password logs in and lets go of the focus.
    user_->addEventListener(engine::KeyEvent::KEY_DOWN, [this](engine::Event& e) {
        if (auto* k = e.as<engine::KeyEvent>(); k && k->key() == engine::Key::Enter) {
            s_.overlay.focus().setFocus(pass_.get());
            pass_->selectAll();
        }
    });
    pass_->addEventListener(engine::KeyEvent::KEY_DOWN, [this](engine::Event& e) {
        if (auto* k = e.as<engine::KeyEvent>(); k && k->key() == engine::Key::Enter) {
            pressLogin();
            // Also reached when pressLogin turned the press away, so the focus is gone after an
            // empty-field message too.
            s_.overlay.focus().setFocus(nullptr);
        }
    });

    link_->setTabIndex(-1);
    user_->setTabIndex(1);
    pass_->setTabIndex(2);
    login_->setTabIndex(3);

    // enable and disable use the animation without a null check, so Services must carry one.
    wait_ = s_.wait;
}

LMDlgLogin::~LMDlgLogin() {
    // The animation belongs to the whole dialog set and would stay on display after a dialog
    // destroyed in mid-login.
    if (wait_) wait_->removeFromParent();
}

// A missing value leaves its field as it is, while an empty string clears it.
void LMDlgLogin::SetTexts(std::optional<std::string> username, std::optional<std::string> password) {
    if (username) user_->setText(*username);
    if (password) pass_->setText(*password);
}

// Resets the dialog for a new showing, including after a success. The focus goes to the first
// thing still needed: no name picks the user field, a name without a saved password picks the
// password field, and both present pick the login button, so Enter or a click can follow at once.
void LMDlgLogin::Prepare(int stage) {
    stage_ = stage;
    userCode_ = false;
    enable();
    // A missing entry and an empty one count alike; the connection widget's button leaves an empty
    // one.
    const std::string name = s_.store.getString("username").value_or("");
    const std::string password = s_.vault.load(kPasswordKey).value_or("");
    user_->setText(name);
    pass_->setText(password);
    error_->setText("");
    auto& focus = s_.overlay.focus();
    if (name.empty())
        focus.setFocus(user_.get());
    else if (password.empty())
        focus.setFocus(pass_.get());
    else
        focus.setFocus(login_.get());
}

void LMDlgLogin::ClickLoginButton(bool useUserCode) {
    // Must be set before the press, which reads it twice: to keep the code out of the vault and to
    // tell LogIn what it is getting. It lasts until Prepare, failed or another call here resets
    // it.
    userCode_ = useUserCode;
    pressLogin();
}

void LMDlgLogin::pressLogin() {
    // Enter in the password field and ClickLoginButton come here without going through the button,
    // so the button's own disabled state is not enough.
    if (!enabled_) return;
    const std::string name = user_->text();
    const std::string password = pass_->text();
    if (name.empty() || password.empty()) {
        error_->setText(std::string(EMPTY_FIELDS));
        return;
    }
    s_.store.set("username", name);
    // The password is kept in the vault only; the store file never holds it.
    s_.store.remove(kPasswordKey);
    s_.store.flush();
    // A user code is not remembered. The empty string passed in its place makes rememberPassword
    // erase the stored password as well. This happens before the outcome is known, so a rejected
    // ordinary password is remembered too.
    rememberPassword(userCode_ ? std::string() : password);
    s_.widget.Username(name);
    // Has to come before send: a refused call enables the dialog again inside send, and disabling
    // it afterwards would leave it locked.
    disable();
    // Hands back the id that succeeded stored after the last named login; anonymous logins keep
    // theirs under another key.
    if (const auto uid = s_.store.getString("uid_regular")) s_.session.SetUniversalID(*uid);
    send("login", [&](LMLoginCallback ok, LMFailureCallback fail) {
        s_.session.LogIn(name, password, userCode_, std::move(ok), std::move(fail));
    });
}

void LMDlgLogin::send(const char* what, const std::function<void(LMLoginCallback, LMFailureCallback)>& call) {
    const std::weak_ptr<bool> alive = alive_;
    try {
        // The call is run right here and not stored, which is why the callers' lambdas may capture
        // their locals by reference. Only the two callbacks can run later, so they check the alive
        // flag before touching the dialog.
        call(
            [this, alive](const LMGameStatus&, const LMLogin& login) {
                if (!alive.expired()) succeeded(login);
            },
            [this, alive](const LMErrorEvent& error) {
                if (!alive.expired()) failed(error);
            });
    } catch (const LMError& e) {
        // The session refuses every call (it was never set up): nothing was sent. The player
        // sees why and may press again; the game keeps running.
        std::cerr << "nimbrel: the " << what << " was not sent: " << e.what() << '\n';
        // onFailure_ is not called on this path; the error line and the log are the only signs of
        // it.
        enable();
        error_->setText(e.what());
    }
}

// An empty password means forget the stored one. Without a reachable vault nothing is kept or
// erased.
void LMDlgLogin::rememberPassword(const std::string& password) {
    if (!s_.vault.available()) return;
    if (password.empty())
        s_.vault.erase(kPasswordKey);
    else
        s_.vault.store(kPasswordKey, password);
}

void LMDlgLogin::LoginAnonymous() {
    // The id is drawn once and then reused, so later anonymous logins from the same store carry
    // the same number.
    if (!s_.store.getNumber("anonymID")) {
        // From 0 up to but excluding 4294967295.
        s_.store.set("anonymID", std::floor(s_.random.next() * 4294967295.0));
        s_.store.flush();
    }
    // The store holds a double. The largest number drawn above is 4294967294, which still fits in
    // 32 unsigned bits, so the cast loses nothing.
    const auto id = static_cast<std::uint32_t>(*s_.store.getNumber("anonymID"));
    if (const auto uid = s_.store.getString("uid_anonym")) s_.session.SetUniversalID(*uid);
    send("anonymous login", [&](LMLoginCallback ok, LMFailureCallback fail) {
        s_.session.LogInAnonymous(id, std::move(ok), std::move(fail));
    });
}

void LMDlgLogin::disable() {
    enabled_ = false;
    // Shrunk to a hundredth instead of being removed, because the clip must keep its parent for
    // the spinner to be placed below.
    clip_->setScale(0.01);
    error_->setText("");
    link_->setEnabled(false, 0.6);
    login_->setEnabled(false, 0.4);
    login_->setTabEnabled(false);
    for (auto* field : {user_.get(), pass_.get()}) {
        field->setReadOnly(true);
        field->setSelectable(false);
        field->setTabEnabled(false);
        field->setAlpha(0.4);
    }
    if (auto* parent = clip_->parent()) {
        // The offsets are taken from the clip's own position in the shared parent: a clip at (400,
        // 300) puts the spinner at (324, 213).
        wait_->setX(clip_->x() - 76);
        wait_->setY(clip_->y() - 87);
        parent->addChild(wait_);
    }
    wait_->play();
}

void LMDlgLogin::enable() {
    enabled_ = true;
    clip_->setScale(1);
    link_->setEnabled(true);
    login_->setEnabled(true);
    login_->setTabEnabled(true);
    for (auto* field : {user_.get(), pass_.get()}) {
        field->setReadOnly(false);
        field->setSelectable(true);
        field->setTabEnabled(true);
        field->setAlpha(1);
    }
    wait_->removeFromParent();
}

void LMDlgLogin::succeeded(const LMLogin& login) {
    // The kind of login picks the key, so each kind later hands back only its own id. The success
    // handler hears of named logins only.
    s_.store.set(s_.session.IsAnonymous() ? "uid_anonym" : "uid_regular", login.UniversalID());
    s_.store.flush();
    if (!s_.session.IsAnonymous() && onSuccess_) onSuccess_(login);
}

void LMDlgLogin::failed(const LMErrorEvent& error) {
    // A failed user code is wiped and the flag dropped, so the next press goes out as an ordinary
    // login. An ordinary password stays in its field to be corrected.
    if (userCode_) {
        pass_->setText("");
        userCode_ = false;
    }
    enable();
    error_->setText(failureText(error));
    if (onFailure_) onFailure_(error);
}

// A missing body gives INVALID_XML, but a zero-length one gives EMPTY_BODY. Otherwise the Error
// element must be a direct child of the root: one holding "Wrong password" shows just that, and a
// root that is itself named Error counts as invalid.
std::string LMDlgLogin::failureText(const LMErrorEvent& error) {
    if (!error.responseBody) return std::string(INVALID_XML);
    if (error.responseBody->empty()) return std::string(EMPTY_BODY);
    pugi::xml_document doc;
    if (!doc.load_string(error.responseBody->c_str())) return std::string(INVALID_XML);
    const pugi::xml_node found = doc.document_element().child("Error");
    if (!found) return std::string(INVALID_XML);
    return found.text().as_string();
}

std::string LMDlgLogin::errorText() const {
    return error_->text();
}

}  // namespace nimbrel
