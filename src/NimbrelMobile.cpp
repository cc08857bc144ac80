#include "src/NimbrelMobile.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/Lumora/Dialogs/LMDialogs.h"
#include "src/Lumora/LM.h"
#include "src/Lumora/LMError.h"
#include "src/Lumora/LMSession.h"
#include "src/Lumora/LumoraSessionImpl.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

// Runs onLoadStart once per frame until loading completes. The display list is halted during
// loading, so the overlay's clock, which always runs, carries it.
class NimbrelMobile::FrameHandler final : public engine::Animatable {
  public:
    explicit FrameHandler(NimbrelMobile& owner) : owner_(owner) {}
    void advanceTime(double) override { owner_.onLoadStart(); }
    bool finished() const override { return done; }
    bool done = false;

  private:
    NimbrelMobile& owner_;
};

NimbrelMobile::NimbrelMobile(Services services)
    : s_(std::move(services)),
      data_(s_.context.data()),
      settingsStore_(s_.dataDir, std::string(PlayerSettings::STORE_NAME)),
      settings_(settingsStore_, data_),
      session_(s_.context.session()) {
    engine::Application& app = s_.context.app();

    // 1. Settings, with first-run detection.
    settings_.load();

    // 2. The research-server session; its result is ignored (a login failure reports it).
    session_.Initialize(s_.deployment.gameId, s_.deployment.gameKey, s_.deployment.platform,
                        s_.deployment.serverUrl);

    // 3. The login, prepared and kept out of sight until loading has got going.
    // No failure message can appear before the first successful login.
    if (!s_.context.dialogsAttached()) s_.context.attachDialogs(s_.overlay, s_.dataDir);
    LMDialogs::GetDialogs().FailedAPICall({});
    ShowLoginLMDialog();

    // 4. Watch the loading progress every frame.
    loadWatcher_ = std::make_shared<FrameHandler>(*this);
    s_.overlay.clock().add(loadWatcher_);

    // 5. The loading screen, topmost on the overlay; being added starts it.
    preloader_ = std::make_shared<Preloader>(s_.context, s_.overlay, s_.audio);
    preloader_->setSoundVolume(data_.isMusicOn ? 1 : 0);
    s_.overlay.root().addChild(preloader_);

    // 6. The display list with Game as its root: started, then halted at once, so Game loads
    // while nothing renders or animates until the player has logged in.
    game_ = std::make_shared<Game>(s_.context, s_.overlay, s_.sounds, settings_, &settingsStore_);
    game_->setConnectionWidget(
        {[&context = s_.context] { context.dialogs().ConnectionWidget().MC()->setVisible(true); },
         [&context = s_.context] { context.dialogs().ConnectionWidget().MC()->setVisible(false); }});
    app.startDisplayList();
    app.stage().addChild(game_);
    app.stopDisplayList();

    // 7. The physical screen's size.
    const engine::PixelSize size = s_.overlay.size();
    data_.currentScreenWidth = static_cast<std::uint32_t>(size.width);
    data_.currentScreenHeight = static_cast<std::uint32_t>(size.height);

    // 8. Going to the background, and the Home key.
    deactivateListener_ =
        app.addEventListener(engine::Application::DEACTIVATE, [this](engine::Event&) { goToBackground(); });
    keyListener_ = app.addEventListener(engine::KeyEvent::KEY_DOWN, [this](engine::Event& e) {
        if (auto* k = e.as<engine::KeyEvent>(); k && k->key() == engine::Key::Home) goToBackground();
    });
}

NimbrelMobile::~NimbrelMobile() {
    s_.context.app().removeEventListener(deactivateListener_);
    s_.context.app().removeEventListener(activateListener_);
    s_.context.app().removeEventListener(keyListener_);
    s_.overlay.clock().remove(loadWatcher_.get());
    endSurvey(false);
    removeDimOverlay();
    s_.context.detachDialogs();
    if (preloader_) preloader_->removeFromParent();
    if (game_) game_->removeFromParent();
}

void NimbrelMobile::onLoadStart() {
    auto& login = LMDialogs::GetDialogs().LoginDialog();
    if (data_.loaderPercentage > 20) login.MC()->setVisible(true);
    if (data_.loaderPercentage == 100) {
        loadWatcher_->done = true;
        // A returning player whose name and password are remembered is logged in at once.
        if (!login.Username().empty() && !login.Password().empty()) {
            loginStarted_ = true;
            login.ClickLoginButton(false);
        }
    }
}

void NimbrelMobile::placeDialog(engine::DisplayObject& clip, double raise) {
    const engine::PixelSize size = s_.overlay.size();
    clip.setX(size.width / 2.0);
    clip.setY(size.height / 2.0 - raise);
    clip.setWidth(size.width / 1.5);
    clip.setHeight(size.height / 1.5);
}

void NimbrelMobile::ShowLoginLMDialog() {
    endSurvey(false);  // a survey ends with the login it was put under
    auto& dialogs = LMDialogs::GetDialogs();
    if (auto widget = dialogs.ConnectionWidget().MC(); widget->parent() == &s_.overlay.root())
        widget->removeFromParent();
    // The dim overlay goes under the loading screen, which stays topmost while it lasts, and
    // the login dialog right above the dim overlay.
    removeDimOverlay();
    hideGame_ = std::make_shared<engine::DimRect>(s_.overlay);
    auto& root = s_.overlay.root();
    const int under = preloader_ ? root.childIndex(preloader_.get()) : -1;
    root.addChildAt(hideGame_, under >= 0 ? under : root.numChildren());

    auto& login = dialogs.LoginDialog();
    const auto clip = login.MC();
    clip->removeFromParent();
    clip->setScale(1);
    login.Prepare(0);
    root.addChildAt(clip, root.childIndex(hideGame_.get()) + 1);
    placeDialog(*clip, 0);
    // At start-up it shows once loading has passed 20 %.
    clip->setVisible(data_.loaderPercentage > 20);
    login.OnSuccess([this](const LMLogin& l) { OnLMLoginSuccess(l); });
    login.OnFailure([this](const LMErrorEvent& e) { OnLMLoginFailure(e); });
}

void NimbrelMobile::removeDimOverlay() {
    if (hideGame_) hideGame_->removeFromParent();
    hideGame_.reset();
}

void NimbrelMobile::removeMessage() {
    removeDimOverlay();
    LMDialogs::GetDialogs().MessageDialog().MC()->removeFromParent();
}

void NimbrelMobile::OnLMLoginSuccess(const LMLogin&) {
    auto& dialogs = LMDialogs::GetDialogs();
    dialogs.WaitAnim()->removeFromParent();
    removeDimOverlay();
    dialogs.LoginDialog().MC()->removeFromParent();
    ShowLMWidget();
    s_.context.app().startDisplayList();
    game_->startGame();
    dialogs.FailedAPICall([this](int status) { onAPIFail(status); });
    if (pendingSurvey_) ShowSurvey(*std::exchange(pendingSurvey_, std::nullopt));
}

void NimbrelMobile::OnLMLoginFailure(const LMErrorEvent& error) {
    std::cerr << "nimbrel: the login failed: " << error.toString() << '\n';
    placeDialog(*LMDialogs::GetDialogs().LoginDialog().MC(), 0);
}

void NimbrelMobile::ShowLMWidget() {
    auto& widget = LMDialogs::GetDialogs().ConnectionWidget();
    const auto clip = widget.MC();
    if (clip->parent() != &s_.overlay.root()) {
        clip->removeFromParent();
        clip->setX(80);
        clip->setY(35);
        s_.overlay.root().addChild(clip);
    }
    widget.OnClick([this] { LogoutAndShowLoginDialog(); });
}

void NimbrelMobile::LogoutAndShowLoginDialog() {
    auto& dialogs = LMDialogs::GetDialogs();
    dialogs.FailedAPICall({});
    s_.context.app().stopDisplayList();
    dialogs.ConnectionWidget().MC()->removeFromParent();
    session_.LogOut();
    ShowLoginLMDialog();
}

std::string NimbrelMobile::connectionProblemText() {
    return "Please check your internet settings!\n\nYou can click \"Try Again\" to return to game or you can "
           "go "
           "back to the main screen by clicking \"Back to Main\"";
}

void NimbrelMobile::onAPIFail(int status) {
    s_.context.app().stopDisplayList();
    if (hideGame_ && hideGame_->parent()) return;  // a dialog is up already
    auto& root = s_.overlay.root();
    hideGame_ = std::make_shared<engine::DimRect>(s_.overlay);
    root.addChild(hideGame_);
    auto& message = LMDialogs::GetDialogs().MessageDialog();
    message.SetMessage(status == 403 ? std::string(LOGGED_OUT_ELSEWHERE) : connectionProblemText());
    const auto clip = message.MC();
    clip->removeFromParent();
    clip->setScale(1);
    root.addChild(clip);
    placeDialog(*clip, 60);
    message.EnableBackToMain(true);
    message.OnBackToMain([this] { OnMsgBoxBackToMain(); });
    if (status == 403) {
        message.EnableTryAgain(false);
    } else {
        message.EnableTryAgain(true);
        message.OnTryAgain([this] { OnMsgBoxTryAgain(); });
    }
}

void NimbrelMobile::OnMsgBoxTryAgain() {
    auto& message = LMDialogs::GetDialogs().MessageDialog();
    if (!session_.HasQueuedRequests()) {
        removeMessage();
        return;
    }
    if (session_.RetryQueuedRequest([this] { Retry_Success(); },
                                    [this](const LMErrorEvent&) { Retry_Failure(); })) {
        message.EnableTryAgain(false);
        message.EnableBackToMain(false);
    }
}

void NimbrelMobile::Retry_Success() {
    auto& message = LMDialogs::GetDialogs().MessageDialog();
    message.EnableTryAgain(true);
    message.EnableBackToMain(true);
    removeMessage();
    s_.context.app().startDisplayList();
}

void NimbrelMobile::Retry_Failure() {
    auto& message = LMDialogs::GetDialogs().MessageDialog();
    message.EnableTryAgain(true);
    message.EnableBackToMain(true);
    message.OnTryAgain([this] { OnMsgBoxTryAgain(); });
    message.OnBackToMain([this] { OnMsgBoxBackToMain(); });
}

void NimbrelMobile::OnMsgBoxBackToMain() {
    LMDialogs::GetDialogs().FailedAPICall({});
    session_.LogOut();
    // The screens exist half a second after loading completes; before that there is nothing
    // to reset.
    if (game_->titleScreen()) game_->forceResetGame();
    removeMessage();
    ShowLoginLMDialog();
}

void NimbrelMobile::goToBackground() {
    if (preloader_->percentage() < 100) preloader_->setSoundVolume(0);
    SoundManager::getInstance().pauseAllSounds();
    if (data_.currentScreen == GameConstants::GAME_SCREEN) {
        data_.previousGameState = data_.gameState;
        data_.gameState = GameConstants::PAUSE;
        data_.currentScreen = GameConstants::PAUSE_SCREEN;
    }
    if (activateListener_ == 0)
        activateListener_ = s_.context.app().addEventListener(engine::Application::ACTIVATE,
                                                              [this](engine::Event&) { comeBack(); });
}

void NimbrelMobile::comeBack() {
    if (preloader_->percentage() < 100 && data_.isMusicOn) preloader_->setSoundVolume(1);
    if (data_.isMusicOn && preloader_->percentage() >= 100) {
        SoundManager::getInstance().stopSound("BackGroundSound");
        SoundManager::getInstance().playSound("BackGroundSound");
    }
    s_.context.app().removeEventListener(activateListener_);
    activateListener_ = 0;
    // While the login dialog is up nobody is logged in for the game: its player logs in there.
    // (Logging out, "Not You" among them, also forgets the credentials read here.)
    if (loginDialogUp()) return;
    if (!session_.LastUserName().empty() && !session_.LastPassword().empty())
        session_.LogIn(session_.LastUserName(), session_.LastPassword(), false,
                       [this](const LMGameStatus& status, const LMLogin& login) {
                           OnSuccessActivateLogin(status, login);
                       });
}

bool NimbrelMobile::loginDialogUp() const {
    return LMDialogs::GetDialogs().LoginDialog().MC()->parent() == &s_.overlay.root();
}

void NimbrelMobile::OnSuccessActivateLogin(const LMGameStatus&, const LMLogin& login) {
    // The login dialog may have come up while the login was on its way: what is behind it
    // stays dimmed and halted.
    if (loginDialogUp()) return;
    // A connection message that was up is answered by this login too.
    removeMessage();
    s_.context.app().startDisplayList();
    if (!login.IsContinued() && data_.currentScreen != GameConstants::GAME_OVER_SCREEN)
        game_->forceResetGame();
}

void NimbrelMobile::ShowSurveyAfterLogin(std::string tag) {
    pendingSurvey_ = std::move(tag);
}

void NimbrelMobile::ShowSurvey(const std::string& tag) {
    surveyTag_ = tag;
    const std::uint64_t request = ++surveyRequest_;
    const std::weak_ptr<bool> alive = alive_;
    session_.Survey().GetSurvey(
        tag,
        [this, alive, request](const LMXmlElement& survey) {
            if (alive.expired() || request != surveyRequest_) return;
            LMDialogs::GetDialogs().SetSurvey(survey.element());
            surveyAnswered_ = surveySkipped_ = 0;
            showNextSurveyQuestion();
        },
        [tag](const LMErrorEvent& error) {
            std::cerr << "nimbrel: the survey \"" << tag << "\" could not be fetched: " << error.toString()
                      << '\n';
        });
}

void NimbrelMobile::showNextSurveyQuestion() {
    if (surveyClip_) surveyClip_->removeFromParent();
    surveyClip_.reset();
    const std::weak_ptr<bool> alive = alive_;
    const std::uint64_t request = surveyRequest_;
    auto onClose = [this, alive, request](bool answered, std::int32_t, std::int32_t, const std::string&) {
        if (alive.expired() || request != surveyRequest_) return;
        ++(answered ? surveyAnswered_ : surveySkipped_);
        showNextSurveyQuestion();
    };
    std::shared_ptr<engine::OverlayClip> next;
    for (;;) {
        try {
            next = LMDialogs::GetDialogs().GetNextSurveyQuestion(onClose);
            break;
        } catch (const LMError& e) {
            std::cerr << "nimbrel: a question of the survey \"" << surveyTag_
                      << "\" is left out: " << e.what() << '\n';
        }
    }
    if (!next) {
        endSurvey(true);
        return;
    }
    auto& root = s_.overlay.root();
    if (!surveyDim_) {
        // The game waits, dimmed, while the questions are up.
        s_.context.app().stopDisplayList();
        surveyDim_ = std::make_shared<engine::DimRect>(s_.overlay);
        root.addChild(surveyDim_);
    }
    // Centred, at its own size where the screen has room for it, smaller where not.
    const engine::PixelSize size = s_.overlay.size();
    next->setScale(1);
    const double fit = std::min(0.9 * size.width / next->width(), 0.9 * size.height / next->height());
    next->setScale(std::min(fit, std::max(1.0, std::min(size.width / 1024.0, size.height / 768.0))));
    next->setX(size.width / 2.0);
    next->setY(size.height / 2.0);
    root.addChildAt(next, root.childIndex(surveyDim_.get()) + 1);
    surveyClip_ = std::move(next);
}

void NimbrelMobile::endSurvey(bool finished) {
    ++surveyRequest_;
    if (surveyClip_) surveyClip_->removeFromParent();
    surveyClip_.reset();
    const bool wasShowing = surveyDim_ != nullptr;
    if (surveyDim_) surveyDim_->removeFromParent();
    surveyDim_.reset();
    if (!finished) return;
    std::cout << "nimbrel: survey \"" << surveyTag_ << "\" done: " << surveyAnswered_ << " answered, "
              << surveySkipped_ << " skipped" << std::endl;
    if (wasShowing) s_.context.app().startDisplayList();
}

}  // namespace nimbrel
