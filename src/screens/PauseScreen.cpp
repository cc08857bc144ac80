/*
 * Lets the player pause and resume a running game and, while it is paused, restart, leave or
 * switch music and sound effects. The buttons change the game state in Data, and resuming,
 * restarting and leaving are also announced with a NavigationEvent. Pausing only sets the state
 * and swaps the two small buttons; the panel appears when the gameplay loop calls show, whereas
 * resuming hides it from here. Each button has its own listener, and one more on the screen itself
 * adds the click sound.
 */
#include "src/screens/PauseScreen.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/Numbers.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/events/NavigationEvent.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

namespace {
using GC = GameConstants;

engine::Texture screenTexture(std::string_view name) {
    auto t = Assets::getScreenAtlas().texture(name);
    if (!t) throw std::runtime_error("screen atlas: no texture " + std::string(name));
    return *t;
}

// Textures named up / pressed / hover.
std::shared_ptr<HoverButton> hoverButton(std::string_view up, std::string_view pressed,
                                         std::string_view hover) {
    return std::make_shared<HoverButton>(screenTexture(up), "", screenTexture(pressed), screenTexture(hover));
}

std::shared_ptr<OnOffButton> toggle(bool on) {
    auto t = std::make_shared<OnOffButton>(
        screenTexture("option screen/ON 01"), "", screenTexture("option screen/OFF 01"),
        screenTexture("option screen/ON 02"), screenTexture("option screen/OFF 02"));
    t->setIsOn(on);
    return t;
}
}  // namespace

// The settings object is kept by reference and must outlive the screen.
PauseScreen::PauseScreen(GameContext& context, PlayerSettings& settings)
    : app_(context.app()), data_(context.data()), settings_(settings) {
    background_ = std::make_shared<engine::Image>(screenTexture("pause screen/BCG"));
    addChild(background_);

    menu_ =
        hoverButton("game over screen/Levels 01", "game over screen/Levels 03", "game over screen/Levels 02");
    // Centres the menu button on the background: a background 800 wide and a button 200 wide would
    // give x = 300. The restart button reuses this x, so their left edges line up.
    const double x = (background_->width() - menu_->width()) / 2;
    menu_->setPosition(x, 490);
    menu_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event&) { leave(GC::TITLE_FROM_GAME); });
    addChild(menu_);

    restart_ = hoverButton("pause screen/Restart 01", "pause screen/Restart 03", "pause screen/Restart 02");
    restart_->setPosition(x, 225);
    restart_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event&) { leave(GC::RESTART_GAME); });
    addChild(restart_);

    music_ = toggle(data_.isMusicOn);
    music_->setPosition(550, 320);
    music_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event&) { onMusic(); });
    addChild(music_);

    sfx_ = toggle(data_.isSFXOn);
    sfx_->setPosition(550, 410);
    sfx_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event&) { onSFX(); });
    addChild(sfx_);

    // Every press inside the screen bubbles up here after its own handler ran.
    addEventListener(engine::Event::TRIGGERED, [this](engine::Event& e) { click(e); });
    // Called before the pause and play buttons exist, which works because hide touches only the
    // five parts of the panel. From here on a new screen shows just the pause button.
    hide();

    pause_ = hoverButton("pause screen/Pause 1", "pause screen/Pause 3", "pause screen/Pause 2");
    pause_->setPosition(25, 15);
    pause_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event&) { onPauseOrPlay(); });
    addChild(pause_);
    play_ = hoverButton("pause screen/Play 1", "pause screen/Play 3", "pause screen/Play 2");
    play_->setPosition(270, 90);
    play_->setVisible(false);
    play_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event&) { onPauseOrPlay(); });
    addChild(play_);
}

// Needed after the settings were changed elsewhere, for example on the options screen, because the
// toggles read Data only at construction and here.
void PauseScreen::btnReset() {
    music_->setIsOn(data_.isMusicOn);
    sfx_->setIsOn(data_.isSFXOn);
}

void PauseScreen::showPause() {
    pause_->setVisible(true);
    play_->setVisible(false);
}

void PauseScreen::showResume() {
    pause_->setVisible(false);
    play_->setVisible(true);
}

// Leaves the screen's own visibility and the pause and play buttons alone. After leave has hidden
// the whole screen, show by itself does not bring the panel back; the screen must be made visible
// as well.
void PauseScreen::show() {
    for (engine::DisplayObject* o :
         {static_cast<engine::DisplayObject*>(background_.get()),
          static_cast<engine::DisplayObject*>(menu_.get()),
          static_cast<engine::DisplayObject*>(restart_.get()),
          static_cast<engine::DisplayObject*>(music_.get()), static_cast<engine::DisplayObject*>(sfx_.get())})
        o->setVisible(true);
}

void PauseScreen::hide() {
    for (engine::DisplayObject* o :
         {static_cast<engine::DisplayObject*>(background_.get()),
          static_cast<engine::DisplayObject*>(menu_.get()),
          static_cast<engine::DisplayObject*>(restart_.get()),
          static_cast<engine::DisplayObject*>(music_.get()), static_cast<engine::DisplayObject*>(sfx_.get())})
        o->setVisible(false);
}

// Both small buttons end up here, and the game state alone decides the direction: PAUSE resumes,
// any other state pauses.
void PauseScreen::onPauseOrPlay() {
    if (data_.gameState == GC::PAUSE) {
        data_.gameState = GC::RESUME;
        data_.currentScreen = GC::GAME_SCREEN;
        showPause();
        // Dispatched after the state and the buttons are back to play, so listeners see a resumed
        // game; the panel itself is hidden only once they have returned.
        NavigationEvent request({GC::RESUME_GAME, false});
        dispatchEvent(request);
        hide();
    } else {
        // The gameplay loop performs the pause on its next frame.
        data_.previousGameState = data_.gameState;
        // Must follow the line that saves previousGameState, or that field would hold PAUSE and
        // the state before the pause would be lost.
        data_.gameState = GC::PAUSE;
        data_.currentScreen = GC::PAUSE_SCREEN;
        showResume();
    }
}

// The toggle changes first, and both the stored setting and the music then follow it, so the three
// cannot disagree after a press.
void PauseScreen::onMusic() {
    music_->setIsOn(!music_->isOn());
    settings_.setMusicOn(music_->isOn());
    if (music_->isOn())
        SoundManager::getInstance().playSound("BackGroundSound");
    else
        SoundManager::getInstance().stopSound("BackGroundSound");
}

void PauseScreen::onSFX() {
    sfx_->setIsOn(!sfx_->isOn());
    settings_.setSFXOn(sfx_->isOn());
}

// Shared by menu and restart. The state leaves PAUSE so that the next press of the pause button
// pauses instead of resuming, and the buttons and panel return to their layout for play. The
// request goes out last, when all this is done. The same press still bubbles on to click
// afterwards, so listeners must not destroy the screen during the dispatch.
void PauseScreen::leave(std::uint32_t request) {
    setVisible(false);
    data_.gameState = GC::RESUME;
    showPause();
    hide();
    NavigationEvent e({request, false});
    dispatchEvent(e);
}

void PauseScreen::click(const engine::Event& e) {
    // This test runs after the sound toggle's own handler, whereas the options screen chooses its
    // click before flipping the setting.
    if (!data_.isSFXOn) return;
    // Only the menu button plays one of Hit1 to Hit3; the others, pause and play included, use
    // BtnPress1 to BtnPress3.
    const std::string stem = e.target() == menu_.get() ? "Hit" : "BtnPress";
    SoundManager::getInstance().playSound(stem + std::to_string(random3()));
}

// One of 1..3; a draw of exactly 0 counts as 1 (there is no sound 0).
int PauseScreen::random3() {
    return std::max(1, engine::randomInt1(app_.random().next(), 3));
}

}  // namespace nimbrel
