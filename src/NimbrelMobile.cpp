#include "src/NimbrelMobile.h"

#include <cmath>
#include <iostream>

#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/Lumora/LM.h"
#include "src/Lumora/LMSession.h"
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
      settingsStore_(s_.dataDir, std::string(PlayerSettings::STORE_NAME)),
      settings_(settingsStore_),
      loginStore_(s_.dataDir, "LMDialogsAPI_2F93633BE6C5"),
      session_(LMSession::GetSessionObject()) {
    engine::Application& app = s_.app;

    // 1. Settings, with first-run detection.
    settings_.load();

    // 2. The research-server session; its result is ignored (a login failure reports it).
    session_.Initialize(s_.deployment.gameId, s_.deployment.gameKey, s_.deployment.platform,
                        s_.deployment.serverUrl);

    // 3. The login, prepared and kept out of sight until loading has got going.
    ShowLoginLMDialog();

    // 4. Watch the loading progress every frame.
    loadWatcher_ = std::make_shared<FrameHandler>(*this);
    s_.overlay.clock().add(loadWatcher_);

    // 5. The loading screen, topmost on the overlay; being added starts it.
    preloader_ = std::make_shared<Preloader>(app, s_.overlay, s_.audio);
    preloader_->setSoundVolume(Data::isMusicOn ? 1 : 0);
    s_.overlay.root().addChild(preloader_);

    // 6. The display list with Game as its root: started, then halted at once, so Game loads
    // while nothing renders or animates until the player has logged in.
    game_ = std::make_shared<Game>(app, s_.overlay, s_.sounds, settings_);
    app.startDisplayList();
    app.stage().addChild(game_);
    app.stopDisplayList();

    // 7. The physical screen's size.
    const engine::PixelSize size = s_.overlay.size();
    Data::currentScreenWidth = static_cast<std::uint32_t>(size.width);
    Data::currentScreenHeight = static_cast<std::uint32_t>(size.height);

    // 8. Going to the background, and the Home key.
    deactivateListener_ =
        app.addEventListener(engine::Application::DEACTIVATE, [this](engine::Event&) { goToBackground(); });
    keyListener_ = app.addEventListener(engine::KeyEvent::KEY_DOWN, [this](engine::Event& e) {
        if (auto* k = e.as<engine::KeyEvent>(); k && k->key() == engine::Key::Home) goToBackground();
    });
}

NimbrelMobile::~NimbrelMobile() {
    s_.app.removeEventListener(deactivateListener_);
    s_.app.removeEventListener(activateListener_);
    s_.app.removeEventListener(keyListener_);
    s_.overlay.clock().remove(loadWatcher_.get());
    removeDimOverlay();
    if (preloader_) preloader_->removeFromParent();
    if (game_) game_->removeFromParent();
}

void NimbrelMobile::onLoadStart() {
    if (Data::loaderPercentage == 100) {
        loadWatcher_->done = true;
        loginStarted_ = true;
        // Until the login dialog exists, the player is logged in anonymously under an id drawn
        // once and kept in the login memory store; the dialog replaces this with the player's
        // own login.
        if (!loginStore_.getNumber("anonymID")) {
            loginStore_.set("anonymID", std::floor(s_.app.random().next() * 4294967295.0) + 1);
            loginStore_.flush();
        }
        const auto id = static_cast<std::uint32_t>(*loginStore_.getNumber("anonymID"));
        session_.LogInAnonymous(
            id, [this](const LMGameStatus&, const LMLogin& login) { OnLMLoginSuccess(login); },
            [this](const LMErrorEvent& e) { OnLMLoginFailure(e); });
    }
}

void NimbrelMobile::ShowLoginLMDialog() {
    // The dim overlay of the physical screen's size at 85 %; the login dialog goes above it.
    removeDimOverlay();
    const engine::PixelSize size = s_.overlay.size();
    hideGame_ = std::make_shared<engine::Quad>(size.width, size.height, engine::kBlack);
    hideGame_->setAlpha(0.85);
    // Under the loading screen, which stays topmost while it lasts.
    const int under = preloader_ ? s_.overlay.root().childIndex(preloader_.get()) : -1;
    s_.overlay.root().addChildAt(hideGame_, under >= 0 ? under : s_.overlay.root().numChildren());
}

void NimbrelMobile::removeDimOverlay() {
    if (hideGame_) hideGame_->removeFromParent();
    hideGame_.reset();
}

void NimbrelMobile::OnLMLoginSuccess(const LMLogin&) {
    removeDimOverlay();
    ShowLMWidget();
    s_.app.startDisplayList();
    game_->startGame();
}

void NimbrelMobile::OnLMLoginFailure(const LMErrorEvent& error) {
    std::cerr << "nimbrel: the login failed: " << error.text << '\n';
}

void NimbrelMobile::ShowLMWidget() {}

void NimbrelMobile::goToBackground() {
    if (preloader_->percentage() < 100) preloader_->setSoundVolume(0);
    SoundManager::getInstance().pauseAllSounds();
    if (Data::currentScreen == GameConstants::GAME_SCREEN) {
        Data::previousGameState = Data::gameState;
        Data::gameState = GameConstants::PAUSE;
        Data::currentScreen = GameConstants::PAUSE_SCREEN;
    }
    if (activateListener_ == 0)
        activateListener_ =
            s_.app.addEventListener(engine::Application::ACTIVATE, [this](engine::Event&) { comeBack(); });
}

void NimbrelMobile::comeBack() {
    if (preloader_->percentage() < 100 && Data::isMusicOn) preloader_->setSoundVolume(1);
    if (Data::isMusicOn && preloader_->percentage() >= 100) {
        SoundManager::getInstance().stopSound("BackGroundSound");
        SoundManager::getInstance().playSound("BackGroundSound");
    }
    s_.app.removeEventListener(activateListener_);
    activateListener_ = 0;
    if (!session_.LastUserName().empty() && !session_.LastPassword().empty())
        session_.LogIn(session_.LastUserName(), session_.LastPassword(), false,
                       [this](const LMGameStatus& status, const LMLogin& login) {
                           OnSuccessActivateLogin(status, login);
                       });
}

void NimbrelMobile::OnSuccessActivateLogin(const LMGameStatus&, const LMLogin& login) {
    removeDimOverlay();
    s_.app.startDisplayList();
    if (!login.IsContinued() && Data::currentScreen != GameConstants::GAME_OVER_SCREEN)
        game_->forceResetGame();
}

}  // namespace nimbrel
