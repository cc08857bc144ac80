#pragma once
// The root of the display list. It loads the texture atlases in timed stages while the loading
// screen counts up, registers the sounds and starts the music, creates one instance of every
// screen, reads Info.xml, and from then on switches screens on navigation requests and on the
// Back key.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/Timer.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Quad.h"
#include "engine/gfx/PageStreamer.h"
#include "engine/gfx/TextureAtlas.h"
#include "engine/overlay/NativeOverlay.h"
#include "engine/store/LocalStore.h"
#include "src/events/NavigationEvent.h"

namespace nimbrel {

class AboutScreen;
class CreditScreen;
class Data;
class GameContext;
class HighScores;
class InGame;
class OptionScreen;
class PlayerSettings;
class Sounds;
class TitleScreen;

class Game final : public engine::DisplayObjectContainer {
  public:
    // An index drawn at random with chances in proportion to `weights`, each truncated toward
    // zero first (a text counts as its number, anything that is not a number as 0). When every
    // weight truncates to 0 the last index is returned (−1 for an empty list).
    static std::int32_t randomIndexByWeights(const std::vector<double>& weights, engine::Random& random);
    static std::int32_t randomIndexByWeights(const std::vector<std::string>& weights, engine::Random& random);

    // What the login flow shows above the title screen: the connection widget.
    struct ConnectionWidget {
        std::function<void()> show;
        std::function<void()> hide;
    };

    // The game of `context` (its application, state and services); `sounds` is the catalogue
    // registered with the sound manager when loading completes;
    // `settings` is what the pause screen's toggles write; `settingsStore` the local settings
    // store the options screen writes (none: the settings change in memory only).
    Game(GameContext& context, engine::NativeOverlay& overlay, Sounds& sounds, PlayerSettings& settings,
         engine::LocalStore* settingsStore = nullptr);
    ~Game() override;

    // Activates the title screen; called once the player has logged in.
    void startGame();
    // Ends any game without a record and shows the title screen.
    void forceResetGame();
    void setConnectionWidget(ConnectionWidget widget) { widget_ = std::move(widget); }

    // The shared dim overlay (1024 × 768 black at 85 %), made on first use, and the wait
    // spinner, centred on the physical screen when shown. While the spinner is shown the Back
    // key does nothing.
    engine::Quad& createHideGame();
    std::shared_ptr<engine::Quad> hideGame() const { return hideGame_; }
    void showSpinner();
    void hideSpinner();
    bool spinnerShown() const;
    // The wait while the high-score list is requested: the dim overlay and the spinner above the
    // display list (the screen that asks has stopped the stage's touches), and its end.
    void showHighScoreWait();
    void endHighScoreWait();

    // The loading stage counter: −1 before the first stage, 0–7 for the atlases done so far.
    int currentAsset() const { return currentAsset_; }
    // True once navigation requests (credits screen made) and the Back key (about screen made)
    // are handled.
    bool handlesNavigation() const { return handlesNavigation_; }
    bool handlesBackKey() const { return handlesBackKey_; }

    TitleScreen* titleScreen() const { return titleScreen_.get(); }
    InGame* inGame() const { return inGame_.get(); }
    OptionScreen* optionScreen() const { return optionScreen_.get(); }
    HighScores* highScores() const { return highScores_.get(); }
    CreditScreen* creditScreen() const { return creditScreen_.get(); }
    AboutScreen* aboutScreen() const { return aboutScreen_.get(); }

  private:
    // Starts decoding the atlas of loading stage `stage` on a worker, unless it exists already.
    void decodeAhead(int stage);
    // Uploads the rest of the atlas whose upload is under way, at once.
    void finishUpload();
    void runStage();
    // Whether stage `index` can run without this thread waiting for its atlas (always, in a
    // stepped run, whose game time must not depend on the worker's speed).
    bool stageReady(int index);
    void complete();
    void readContent();
    void contentRead(const std::string& credits, const std::string& about);
    void onChangeScreen(const NavigationEvent::Params& params);
    void onKeyDown(engine::KeyEvent& e);
    void restartMusic();
    void registerSounds();
    void request(std::uint32_t id);
    template <class S>
    static void show(S& screen) {
        screen.setVisible(true);
        screen.setTouchable(true);
    }

    GameContext& context_;
    engine::Application& app_;
    Data& data_;
    engine::NativeOverlay& overlay_;
    Sounds& sounds_;
    PlayerSettings& settings_;
    engine::LocalStore* settingsStore_;
    std::unique_ptr<engine::Timer> stageTimer_;
    int currentAsset_ = -1;
    // The next stage's atlas, being decoded off the game's thread (its pixels only: the stage
    // itself, and the upload, run on the game's thread).
    std::future<engine::TextureAtlas> decoding_;
    int decodingStage_ = -1;
    class UploadStep;
    std::shared_ptr<UploadStep> upload_;
    // Reads the sceneries' pages ahead while they come and gives them up once gone; made at
    // the first such atlas when anything is drawn.
    std::shared_ptr<engine::PageStreamer> streamer_;
    bool handlesNavigation_ = false;
    bool handlesBackKey_ = false;
    engine::ListenerId keyListener_ = 0;
    bool startRequested_ = false;
    ConnectionWidget widget_;
    std::shared_ptr<engine::Quad> hideGame_;
    std::shared_ptr<engine::MovieClip> spinner_;

    std::shared_ptr<TitleScreen> titleScreen_;
    std::shared_ptr<InGame> inGame_;
    std::shared_ptr<OptionScreen> optionScreen_;
    std::shared_ptr<HighScores> highScores_;
    std::shared_ptr<CreditScreen> creditScreen_;
    std::shared_ptr<AboutScreen> aboutScreen_;
};

}  // namespace nimbrel
