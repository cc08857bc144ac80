#include "src/Game.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <map>
#include <pugixml.hpp>
#include <sstream>

#include "engine/app/BackgroundWork.h"
#include "engine/core/Numbers.h"
#include "engine/platform/FreeMemory.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/Lumora/LMSession.h"
#include "src/Sounds.h"
#include "src/screens/AboutScreen.h"
#include "src/screens/CreditScreen.h"
#include "src/screens/HighScores.h"
#include "src/screens/InGame.h"
#include "src/screens/OptionScreen.h"
#include "src/screens/TitleScreen.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

std::int32_t Game::randomIndexByWeights(const std::vector<double>& weights, engine::Random& random) {
    std::vector<std::int32_t> whole;
    whole.reserve(weights.size());
    double sum = 0;
    for (const double w : weights) {
        whole.push_back(engine::toInt32(w));
        sum += whole.back();
    }
    const double r = random.next() * sum;
    double running = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        running += whole[i];
        if (r < running) return static_cast<std::int32_t>(i);
    }
    return static_cast<std::int32_t>(weights.size()) - 1;
}

std::int32_t Game::randomIndexByWeights(const std::vector<std::string>& weights, engine::Random& random) {
    std::vector<double> numbers;
    numbers.reserve(weights.size());
    for (const auto& w : weights)
        numbers.push_back(engine::toNumber(w));
    return randomIndexByWeights(numbers, random);
}

namespace {

using GC = GameConstants;

// The loading stages: the delay before each, the atlas it creates (and its image asset's name),
// the percentage after it.
struct LoadingStage {
    double delayMs;
    const engine::TextureAtlas* (*create)();
    const char* imageAsset;
    double percentage;
};
constexpr std::array<LoadingStage, 8> kStages = {{
    {1000, [] { return &Assets::getLayer2Atlas(); }, "Layer2Image", 20},
    {500, [] { return Assets::getLayer3Atlas(2); }, "PatchSheetImage", 35},
    {500, [] { return &Assets::getObstacle(); }, "ObstacleImage", 50},
    {500, [] { return &Assets::getRaven(); }, "RavenImage", 63},
    {500, [] { return &Assets::getScreenAtlas(); }, "ScreenImage", 77},
    {500, [] { return Assets::getLayer3Atlas(0); }, "Layer3Image1", 85},
    {500, [] { return Assets::getLayer3Atlas(1); }, "Layer3Image2", 99},
    {3000, [] { return &Assets::getLayer4Atlas(); }, "Layer4Image", 100},
}};
constexpr double kCompletionDelayMs = 500;
// How soon a stage whose atlas is still being decoded is tried again.
constexpr double kStageRetryMs = 16;
// Rows of an atlas page uploaded per frame while the loading screen shows: a band of a few
// megabytes, a few milliseconds even on a software renderer, so an atlas of three pages of up
// to 1,100 rows (a frame to make each texture, three for its rows) is up in 12 frames of the
// shortest stage delay (30 frames).
constexpr int kUploadRowsPerFrame = 512;

// The text of every element at `path` (element names joined by dots), joined by line breaks and
// split at line breaks again, so one entry never holds a line break.
Data::List readList(const pugi::xml_node& root, const std::string& parent, const std::string& child) {
    std::string joined;
    bool first = true;
    for (const pugi::xml_node p : root.children(parent.c_str()))
        for (const pugi::xml_node c : p.children(child.c_str())) {
            if (!first) joined += '\n';
            joined += c.text().get();
            first = false;
        }
    Data::List out;
    if (first) return out;
    std::istringstream lines(joined);
    for (std::string line; std::getline(lines, line);)
        out.push_back(line);
    if (!joined.empty() && joined.back() == '\n') out.emplace_back();
    return out;
}

std::vector<engine::Texture> spinnerFrames() {
    std::vector<std::string> names;
    const auto dir = Assets::directory() / "ui";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string n = entry.path().filename().string();
        if (n.rfind("McWaitAnim_", 0) == 0 && entry.path().extension() == ".png") names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    std::vector<engine::Texture> frames;
    for (const auto& n : names)
        frames.push_back(Assets::getTexture("ui/" + n));
    return frames;
}

}  // namespace

// Uploads the pages of one atlas on the game's thread, one step per frame: a page's texture is
// made in a frame of its own, then its rows go up a band per frame, until every page is up.
class Game::UploadStep final : public engine::Animatable {
  public:
    // `uploaded` runs once the upload is done (not when finish() completes it).
    UploadStep(engine::Renderer& renderer, std::vector<std::shared_ptr<const engine::TextureSource>> pages,
               std::function<void()> uploaded)
        : renderer_(renderer), pages_(std::move(pages)), uploaded_(std::move(uploaded)) {}
    void advanceTime(double) override {
        if (finished()) return;
        const int rows = started_ ? kUploadRowsPerFrame : 0;
        started_ = true;
        if (renderer_.prepareRows(*pages_[next_], rows)) {
            ++next_;
            started_ = false;
            if (finished() && uploaded_) uploaded_();
        }
    }
    bool finished() const override { return next_ >= pages_.size(); }
    // Uploads what is left at once.
    void finish() {
        for (; next_ < pages_.size(); ++next_)
            renderer_.prepare(*pages_[next_]);
    }

  private:
    engine::Renderer& renderer_;
    std::vector<std::shared_ptr<const engine::TextureSource>> pages_;
    std::function<void()> uploaded_;
    std::size_t next_ = 0;
    bool started_ = false;  // the current page's texture is made
};

Game::Game(GameContext& context, engine::NativeOverlay& overlay, Sounds& sounds, PlayerSettings& settings,
           engine::LocalStore* settingsStore)
    : context_(context),
      app_(context.app()),
      data_(context.data()),
      overlay_(overlay),
      sounds_(sounds),
      settings_(settings),
      settingsStore_(settingsStore) {
    stageTimer_ = std::make_unique<engine::Timer>(app_.timers(), kStages[0].delayMs, [this] { runStage(); });
    addEventListener(engine::Event::ADDED_TO_STAGE, [this](engine::Event&) {
        if (currentAsset_ < 0 && !stageTimer_->running()) {
            stageTimer_->start();
            decodeAhead(0);
            // The sounds complete() registers are decoded now, beside the first atlas, while
            // little is uploaded yet: their decoding's passing peak is not added to the atlases'.
            sounds_.decodeAhead();
        }
    });
    addEventListener(NavigationEvent::CHANGE_SCREEN, [this](engine::Event& e) {
        if (auto* nav = e.as<NavigationEvent>(); nav && handlesNavigation_) onChangeScreen(nav->params());
    });
    spinner_ = std::make_shared<engine::MovieClip>(spinnerFrames(), 24);
    overlay_.clock().add(spinner_);
}

Game::~Game() {
    // The application outlives the game (a restart builds a new one): its key handler must go.
    if (keyListener_) app_.removeEventListener(keyListener_);
    overlay_.clock().remove(spinner_.get());
    if (upload_) overlay_.clock().remove(upload_.get());
    if (streamer_) overlay_.clock().remove(streamer_.get());
    hideSpinner();
    if (hideGame_) hideGame_->removeFromParent();
}

void Game::decodeAhead(int stage) {
    if (stage < 0 || stage >= static_cast<int>(kStages.size())) return;
    const char* name = kStages[static_cast<std::size_t>(stage)].imageAsset;
    // An atlas read on demand holds no pixels to decode: its stage reads only its descriptors.
    if (Assets::isLoaded(name) || decoding_.valid() || Assets::readsOnDemand(name)) return;
    decodingStage_ = stage;
    decoding_ = std::async(engine::backgroundLaunch(), [file = Assets::atlasDescriptor(name)] {
        return engine::TextureAtlas::load(file);
    });
}

bool Game::stageReady(int index) {
    if (app_.stepped()) return true;
    if (upload_ && !upload_->finished()) return false;
    const char* name = kStages[static_cast<std::size_t>(index)].imageAsset;
    if (Assets::isLoaded(name)) return true;
    decodeAhead(index);  // normally under way since the last upload ended
    // In the browser the decoding runs here, on the first ask.
    return !decoding_.valid() || decodingStage_ != index || engine::readyNow(decoding_);
}

void Game::runStage() {
    const int index = currentAsset_ + 1;
    const LoadingStage& stage = kStages[static_cast<std::size_t>(index)];
    // A stage whose atlas is not decoded yet (a busy machine) comes a frame later instead of
    // holding up the loading screen's frame while it waits.
    if (!stageReady(index)) {
        stageTimer_->setDelay(kStageRetryMs);
        stageTimer_->start();
        return;
    }
    // The atlas was decoded on a worker during the stage's delay (this waits for the rest of
    // that, and throws what the decoding threw); only the upload below is this thread's.
    if (decoding_.valid() && decodingStage_ == index) Assets::adoptAtlas(stage.imageAsset, decoding_.get());
    // Uploaded while the loading screen shows, a band per frame, so play never waits for it and
    // no loading frame is long (a window that keeps no memory copy of its textures frees it once
    // uploaded). What is left of the previous stage's upload goes first, at once.
    finishUpload();
    const engine::TextureAtlas* atlas = stage.create();
    if (atlas && Assets::readsOnDemand(stage.imageAsset)) {
        // Its pages are read while something shows them, by the streamer in a drawn run, else
        // by the renderer at their first draw.
        if (!streamer_ && app_.drawing()) {
            streamer_ = std::make_shared<engine::PageStreamer>(app_.platform().renderer());
            overlay_.clock().add(streamer_);
        }
        if (streamer_)
            for (const auto& page : atlas->pages()) {
                // A patch comes in at the screen's edge the moment the scenery changes: the page
                // that holds one stays.
                const bool patch =
                    std::any_of(GC::layer3Patch.begin(), GC::layer3Patch.end(), [&](auto name) {
                        const auto t = atlas->texture(name);
                        return t && t->sharedSource() == page;
                    });
                streamer_->watch(page, patch);
            }
        decodeAhead(index + 1);
    } else if (atlas && atlas->source()) {
        // The next stage's atlas is decoded once this one is uploaded: never more than one
        // atlas's pixels in memory beside the uploaded ones.
        upload_ = std::make_shared<UploadStep>(app_.platform().renderer(), atlas->pages(),
                                               [this, next = index + 1] {
                                                   if (streamer_) streamer_->hold(false);
                                                   // The decoded pixels are freed: returned
                                                   // before the next atlas is decoded.
                                                   engine::returnFreeMemory();
                                                   decodeAhead(next);
                                               });
        overlay_.clock().add(upload_);
        // One texture made or one band uploaded per frame: the streamer waits for this upload.
        if (streamer_) streamer_->hold(true);
    } else {
        decodeAhead(index + 1);
    }
    ++currentAsset_;
    data_.loaderPercentage = stage.percentage;
    const bool last = currentAsset_ + 1 == static_cast<int>(kStages.size());
    stageTimer_->setDelay(last ? kCompletionDelayMs
                               : kStages[static_cast<std::size_t>(currentAsset_ + 1)].delayMs);
    stageTimer_->setCallback([this, last] { last ? complete() : runStage(); });
    stageTimer_->start();
}

void Game::finishUpload() {
    if (streamer_) streamer_->hold(false);
    if (!upload_) return;
    upload_->finish();
    overlay_.clock().remove(upload_.get());
    upload_.reset();
}

void Game::complete() {
    finishUpload();
    registerSounds();

    ILMSession& session = LMSession::GetSessionObject();
    titleScreen_ = std::make_shared<TitleScreen>(context_, session, [this] { showHighScoreWait(); });
    titleScreen_->setVisible(false);
    addChild(titleScreen_);
    inGame_ = std::make_shared<InGame>(context_, settings_);
    // A touch on the game-over panel's score opens the list over the same wait as the title's.
    inGame_->setShowHighScoreWait([this] { showHighScoreWait(); });
    inGame_->setVisible(false);
    inGame_->setTouchable(false);
    addChild(inGame_);
    optionScreen_ = std::make_shared<OptionScreen>(
        context_,
        settingsStore_ ? OptionScreen::SettingsStore::of(*settingsStore_) : OptionScreen::SettingsStore{});
    optionScreen_->setVisible(false);
    optionScreen_->setTouchable(false);
    addChild(optionScreen_);
    highScores_ = std::make_shared<HighScores>(context_, session,
                                               HighScores::Hooks{[this] { endHighScoreWait(); },
                                                                 [this] {
                                                                     if (widget_.show) widget_.show();
                                                                 }});
    highScores_->setVisible(false);
    addChild(highScores_);
    if (startRequested_) {
        titleScreen_->activate();
        if (widget_.show) widget_.show();
    }

    data_.loaderPercentage = 82;
    // The content file is read on the next turn of the loop, like any file request.
    stageTimer_->setDelay(0);
    stageTimer_->setCallback([this] { readContent(); });
    stageTimer_->start();
}

void Game::readContent() {
    const auto file = Assets::directory() / "Info.xml";
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(file.c_str());
    const pugi::xml_node root = doc.child("info");
    if (!parsed || !root) {
        std::cerr << "nimbrel: cannot read the content file " << file.string() << ": "
                  << (!parsed ? parsed.description() : "its root element is not <info>") << '\n';
        app_.exit(1);
        return;
    }
    data_.billboardImages = readList(root, "BillboardImages", "image");
    data_.tutorialTexts = readList(root, "tutorialTexts", "text");
    contentRead(root.child("creditScreenText").text().get(), root.child("aboutScreenText").text().get());
}

void Game::contentRead(const std::string& credits, const std::string& about) {
    data_.loaderPercentage = 100;
    creditScreen_ = std::make_shared<CreditScreen>(context_, credits);
    creditScreen_->setVisible(false);
    creditScreen_->setTouchable(false);
    addChild(creditScreen_);
    handlesNavigation_ = true;
    aboutScreen_ = std::make_shared<AboutScreen>(context_, about);
    aboutScreen_->setVisible(false);
    aboutScreen_->setTouchable(false);
    addChild(aboutScreen_);
    keyListener_ = app_.addEventListener(engine::KeyEvent::KEY_DOWN, [this](engine::Event& e) {
        if (auto* k = e.as<engine::KeyEvent>()) onKeyDown(*k);
    });
    handlesBackKey_ = true;
}

void Game::registerSounds() {
    SoundManager& sounds = SoundManager::getInstance();
    sounds_.registerWith(sounds);
    sounds.addEventListener(SoundManagerEvent::SOUND_ITEM_PLAY_COMPLETE, [](engine::Event& e) {
        auto* done = e.as<SoundManagerEvent>();
        if (done && done->soundItem() && done->soundItem()->name() == "BackGroundSound")
            SoundManager::getInstance().playSound("BackGroundSound", 1);
    });
    if (data_.isMusicOn) {
        sounds.stopSound("BackGroundSound");
        sounds.playSound("BackGroundSound");
    }
}

void Game::restartMusic() {
    if (!data_.isMusicOn) return;
    SoundManager::getInstance().stopSound("BackGroundSound");
    SoundManager::getInstance().playSound("BackGroundSound");
}

void Game::startGame() {
    // A login can succeed in the half second between the last atlas and the screens; the title
    // screen is then activated as soon as it exists.
    if (titleScreen_) {
        titleScreen_->activate();
        if (widget_.show) widget_.show();
    } else {
        startRequested_ = true;
    }
}

void Game::forceResetGame() {
    // Before the screens exist there is no game to end; the title comes when they are made.
    if (!titleScreen_) {
        startRequested_ = true;
        return;
    }
    inGame_->setVisible(false);
    inGame_->deactivate("Forced Quit");
    titleScreen_->activate();
    data_.currentScreen = GC::TITLE_SCREEN;
    show(*titleScreen_);
    if (widget_.show) widget_.show();
    restartMusic();
}

void Game::request(std::uint32_t id) {
    NavigationEvent e({id, false});
    dispatchEvent(e);
}

void Game::onChangeScreen(const NavigationEvent::Params& p) {
    const bool toTitle = p.id == GC::TITLE || p.id == GC::TITLE_FROM_GAME || p.id == GC::TITLE_FROM_ABOUT ||
                         p.id == GC::TITLE_FROM_OPTIONS;
    if (toTitle && widget_.show) widget_.show();
    if (!toTitle && widget_.hide) widget_.hide();

    using Handler = std::function<void(const NavigationEvent::Params&)>;
    const std::map<std::uint32_t, Handler> table = {
        {GC::PLAY,
         [this](const auto&) {
             titleScreen_->deactivate();
             titleScreen_->setVisible(false);
             show(*inGame_);
             restartMusic();
             data_.currentScreen = GC::GAME_SCREEN;
             inGame_->initialize();
         }},
        {GC::ABOUT,
         [this](const auto&) {
             titleScreen_->deactivate();
             titleScreen_->setVisible(false);
             show(*aboutScreen_);
             aboutScreen_->activate();
             data_.currentScreen = GC::ABOUT_SCREEN;
         }},
        {GC::OPTION,
         [this](const auto&) {
             titleScreen_->deactivate();
             titleScreen_->setVisible(false);
             show(*optionScreen_);
             optionScreen_->activate();
             optionScreen_->btnReset();
             data_.currentScreen = GC::OPTIONS_SCREEN;
         }},
        {GC::RESUME_GAME, [this](const auto&) { inGame_->gameResume(); }},
        {GC::CHECK_HIGHSCORES,
         [this](const auto&) {
             highScores_->calculateScores();
             highScores_->activate();
         }},
        {GC::TITLE,
         [this](const auto&) {
             titleScreen_->activate();
             show(*titleScreen_);
             data_.currentScreen = GC::TITLE_SCREEN;
         }},
        {GC::TITLE_FROM_GAME,
         [this](const NavigationEvent::Params& q) {
             inGame_->setVisible(false);
             if (q.isGameOver)
                 inGame_->deactivate();
             else
                 inGame_->deactivate("Quit");
             data_.currentScreen = GC::TITLE_SCREEN;
             titleScreen_->activate();
             show(*titleScreen_);
             restartMusic();
         }},
        {GC::TITLE_FROM_ABOUT,
         [this](const auto&) {
             aboutScreen_->deactivate();
             aboutScreen_->setTouchable(false);
             data_.currentScreen = GC::TITLE_SCREEN;
             titleScreen_->activate();
             show(*titleScreen_);
             restartMusic();
         }},
        {GC::TITLE_FROM_OPTIONS,
         [this](const auto&) {
             optionScreen_->deactivate();
             optionScreen_->setTouchable(false);
             data_.currentScreen = GC::TITLE_SCREEN;
             titleScreen_->activate();
             show(*titleScreen_);
             restartMusic();
         }},
        {GC::OPTIONS_FROM_CREDIT,
         [this](const auto&) {
             creditScreen_->deactivate();
             creditScreen_->setTouchable(false);
             show(*optionScreen_);
             optionScreen_->activate();
             optionScreen_->btnReset();
             data_.currentScreen = GC::OPTIONS_SCREEN;
         }},
        {GC::RESTART_GAME,
         [this](const NavigationEvent::Params& q) {
             if (q.isGameOver)
                 inGame_->deactivate();
             else
                 inGame_->deactivate("Restart");
             inGame_->initialize();
             data_.currentScreen = GC::GAME_SCREEN;
             restartMusic();
         }},
        {GC::CREDIT,
         [this](const auto&) {
             show(*creditScreen_);
             creditScreen_->activate();
             restartMusic();
             data_.currentScreen = GC::CREDIT_SCREEN;
         }},
        {GC::GAME_RESET,
         [this](const auto&) {
             optionScreen_->btnReset();
             SoundManager::getInstance().playSound("BackGroundSound");
         }},
    };
    if (const auto it = table.find(p.id); it != table.end()) it->second(p);
    // What the screen left behind goes back to the system.
    engine::returnFreeMemory();
}

void Game::onKeyDown(engine::KeyEvent& e) {
    if (e.key() != engine::Key::Back) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (spinnerShown()) return;
    if (data_.isSFXOn) SoundManager::getInstance().playSound("BtnPress1");
    switch (data_.currentScreen) {
        case GC::TITLE_SCREEN:
            app_.exit();
            break;
        case GC::ABOUT_SCREEN:
            request(GC::TITLE_FROM_ABOUT);
            break;
        case GC::CREDIT_SCREEN:
            request(GC::OPTIONS_FROM_CREDIT);
            break;
        case GC::GAME_SCREEN:
            data_.previousGameState = data_.gameState;
            data_.gameState = GC::PAUSE;
            data_.currentScreen = GC::PAUSE_SCREEN;
            break;
        case GC::PAUSE_SCREEN:
            request(GC::TITLE_FROM_GAME);
            break;
        case GC::OPTIONS_SCREEN:
            request(GC::TITLE_FROM_OPTIONS);
            break;
        default:
            break;  // the game-over screen: nothing
    }
}

engine::Quad& Game::createHideGame() {
    if (!hideGame_) {
        hideGame_ = std::make_shared<engine::Quad>(1024, 768, engine::kBlack);
        hideGame_->setAlpha(0.85);
    }
    return *hideGame_;
}

void Game::showSpinner() {
    const engine::PixelSize s{static_cast<int>(data_.currentScreenWidth),
                              static_cast<int>(data_.currentScreenHeight)};
    spinner_->setPosition((s.width - spinner_->width()) / 2, (s.height - spinner_->height()) / 2);
    spinner_->play();
    overlay_.root().addChild(spinner_);
}

void Game::hideSpinner() {
    spinner_->removeFromParent();
}

void Game::showHighScoreWait() {
    createHideGame();
    overlay_.root().addChild(hideGame_);
    showSpinner();
}

void Game::endHighScoreWait() {
    app_.stage().setTouchable(true);
    if (hideGame_) hideGame_->removeFromParent();
    hideSpinner();
}

bool Game::spinnerShown() const {
    return spinner_->parent() != nullptr;
}

}  // namespace nimbrel
