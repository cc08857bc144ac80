#pragma once
// The application's entry object: loads the player settings, prepares the research-server
// session and the login, shows the loading screen while Game loads the assets with the display
// list halted, and reacts to the application going to the background and coming back.

#include <memory>
#include <optional>
#include <string>

#include "engine/anim/Animatable.h"
#include "engine/app/Application.h"
#include "engine/audio/AudioBackend.h"
#include "engine/display/Quad.h"
#include "engine/overlay/DimRect.h"
#include "engine/overlay/NativeOverlay.h"
#include "engine/overlay/OverlayClip.h"
#include "engine/store/LocalStore.h"
#include "src/DeploymentSettings.h"
#include "src/Game.h"
#include "src/PlayerSettings.h"
#include "src/Preloader.h"

namespace nimbrel {

class Data;
class GameContext;
class ILMSession;
struct LMErrorEvent;
class LMGameStatus;
class LMLogin;
class Sounds;

class NimbrelMobile final {
  public:
    struct Services {
        GameContext& context;  // the game's, with its application
        engine::NativeOverlay& overlay;
        engine::AudioBackend* audio;  // may be null: silent loading screen
        Sounds& sounds;
        std::filesystem::path dataDir;  // where the settings stores live
        DeploymentSettings deployment;  // serverUrl already resolved (embedded or configured)
    };

    // Runs the whole start-up sequence.
    explicit NimbrelMobile(Services services);
    ~NimbrelMobile();
    NimbrelMobile(const NimbrelMobile&) = delete;
    NimbrelMobile& operator=(const NimbrelMobile&) = delete;

    GameContext& context() { return s_.context; }
    Game& game() { return *game_; }
    Preloader& preloader() { return *preloader_; }
    engine::LocalStore& settingsStore() { return settingsStore_; }
    PlayerSettings& settings() { return settings_; }
    bool loginStarted() const { return loginStarted_; }
    // The dim overlay behind the login or message dialog while one is up, else null.
    const engine::DimRect* dimOverlay() const {
        return hideGame_ && hideGame_->parent() ? hideGame_.get() : nullptr;
    }

    // The login flow's glue.
    void ShowLoginLMDialog();
    void OnLMLoginSuccess(const LMLogin& login);
    void OnLMLoginFailure(const LMErrorEvent& error);
    void ShowLMWidget();
    void LogoutAndShowLoginDialog();
    void onAPIFail(int status);
    void OnMsgBoxTryAgain();
    void OnMsgBoxBackToMain();
    void Retry_Success();
    void Retry_Failure();

    // Surveys for researchers: after the next successful login the survey of `tag` is fetched
    // and its questions are put one after another over the dimmed game, which then goes on
    // from the title screen.
    void ShowSurveyAfterLogin(std::string tag);
    // The same at once (needs a registered login).
    void ShowSurvey(const std::string& tag);
    // The question on screen, or null.
    std::shared_ptr<engine::OverlayClip> surveyQuestion() const { return surveyClip_; }

    // The texts of the connection message.
    static constexpr std::string_view LOGGED_OUT_ELSEWHERE =
        "You have been logged out because another login was detected on a different device. You can only be "
        "logged into a game on one device at a time.";
    static std::string connectionProblemText();

  private:
    class FrameHandler;
    void onLoadStart();
    void goToBackground();
    void comeBack();
    void OnSuccessActivateLogin(const LMGameStatus& status, const LMLogin& login);
    bool loginDialogUp() const;
    void removeDimOverlay();
    void removeMessage();
    // Centres `clip` on the screen (`raise` points above the middle) at a third less than its size.
    void placeDialog(engine::DisplayObject& clip, double raise);
    void showNextSurveyQuestion();
    // Takes the survey off the screen; `finished`: the game goes on.
    void endSurvey(bool finished);

    Services s_;
    Data& data_;
    engine::LocalStore settingsStore_;
    PlayerSettings settings_;
    ILMSession& session_;
    std::shared_ptr<Preloader> preloader_;
    std::shared_ptr<Game> game_;
    std::shared_ptr<engine::DimRect> hideGame_;  // the dim overlay behind a dialog
    std::shared_ptr<FrameHandler> loadWatcher_;
    engine::ListenerId deactivateListener_ = 0, activateListener_ = 0, keyListener_ = 0;
    bool loginStarted_ = false;

    std::optional<std::string> pendingSurvey_;  // to fetch after the next login
    std::string surveyTag_;
    std::uint64_t surveyRequest_ = 0;  // answers to an older request are dropped
    std::shared_ptr<engine::DimRect> surveyDim_;
    std::shared_ptr<engine::OverlayClip> surveyClip_;
    int surveyAnswered_ = 0, surveySkipped_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for callbacks outliving this
};

}  // namespace nimbrel
