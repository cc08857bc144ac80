/*
 * Builds the options screen, turns presses on it into setting changes and stores each change.
 * Presses bubble up to one handler on the screen, which tells the buttons apart by comparing the
 * event's target with each of them. Data holds the live settings and the toggles only mirror them,
 * so btnReset has to run whenever a setting was changed by something other than its toggle. Moves
 * to other screens are not made here but sent out as NavigationEvents for a listener to carry out.
 */
#include "src/screens/OptionScreen.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Numbers.h"
#include "engine/display/Image.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/events/NavigationEvent.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

namespace {
using GC = GameConstants;

// A name the atlas lacks throws while the screen is being built, so a wrong name shows up at
// construction and not at the first press.
engine::Texture screenTexture(const std::string& name) {
    auto t = Assets::getScreenAtlas().texture(name);
    if (!t) throw std::runtime_error("screen atlas: no texture " + name);
    return *t;
}

// The suffixes are not passed in numeric order: 01 is the normal picture, 03 the pressed one and
// 02 the hover one.
std::shared_ptr<HoverButton> button(const std::string& stem, double x, double y) {
    auto b = std::make_shared<HoverButton>(screenTexture(stem + " 01"), "", screenTexture(stem + " 03"),
                                           screenTexture(stem + " 02"));
    b->setPosition(x, y);
    return b;
}

std::shared_ptr<OnOffButton> toggle(double x, double y) {
    auto t = std::make_shared<OnOffButton>(
        screenTexture("option screen/ON 01"), "", screenTexture("option screen/OFF 01"),
        screenTexture("option screen/ON 02"), screenTexture("option screen/OFF 02"));
    t->setPosition(x, y);
    return t;
}
}  // namespace

// Both functions hold the store by reference, so it must outlive every copy of the returned
// SettingsStore.
OptionScreen::SettingsStore OptionScreen::SettingsStore::of(engine::LocalStore& store) {
    return {
        [&store](std::string key, engine::StoreValue value) { store.set(std::move(key), std::move(value)); },
        [&store] { store.flush(); }};
}

OptionScreen::OptionScreen(GameContext& context, SettingsStore store)
    : app_(context.app()), data_(context.data()), store_(std::move(store)) {
    addChild(std::make_shared<engine::Image>(screenTexture("option screen/BCG")));
    music_ = toggle(550, 230);
    sfx_ = toggle(550, 310);
    tut_ = toggle(550, 390);
    credits_ = button("option screen/Credits", 385, 525);
    credits_->setScaleY(0.9);
    reset_ = button("option screen/Reset game", 350, 460);
    reset_->setScaleY(0.9);
    back_ = button("option screen/Back", 20, 650);
    confirmation_ = std::make_shared<ConfirmationScreen>();
    for (const std::shared_ptr<engine::DisplayObject>& o :
         std::initializer_list<std::shared_ptr<engine::DisplayObject>>{music_, sfx_, tut_, credits_, reset_,
                                                                       back_, confirmation_})
        addChild(o);
    // Every press inside the screen, the dialog's included, bubbles up here.
    addEventListener(engine::Event::TRIGGERED, [this](engine::Event& e) { onTriggered(e); });
    music_->setIsOn(data_.isMusicOn);
    sfx_->setIsOn(data_.isSFXOn);
    tut_->setIsOn(data_.isTutOn);
    // The screen starts hidden and with listening_ false; activate changes both.
    setVisible(false);
}

void OptionScreen::activate() {
    calls_.push_back("activate");
    setVisible(true);
    listening_ = true;
}

void OptionScreen::deactivate() {
    calls_.push_back("deactivate");
    listening_ = false;
    setVisible(false);
}

// A game reset changes Data but not the toggles, so they show the restored values only after this
// has run.
void OptionScreen::btnReset() {
    calls_.push_back("btnReset");
    music_->setIsOn(data_.isMusicOn);
    sfx_->setIsOn(data_.isSFXOn);
    tut_->setIsOn(data_.isTutOn);
}

void OptionScreen::onTriggered(engine::Event& e) {
    // A press that arrives while the screen is inactive is dropped before it can make a sound or
    // change a setting.
    if (!listening_) return;
    const auto* target = e.target();
    // The click is chosen by the setting as it was before the press.
    if (data_.isSFXOn) {
        // Back plays one of Hit1 to Hit3, every other press one of BtnPress1 to BtnPress3.
        const std::string stem = target == back_.get() ? "Hit" : "BtnPress";
        SoundManager::getInstance().playSound(stem + std::to_string(random3()));
    }
    if (target == music_.get()) {
        flip(*music_, data_.isMusicOn, "isMusicOn");
        // flip has already changed the field through its reference, so this tests the new value:
        // music that was on now reads false and is stopped.
        if (data_.isMusicOn)
            SoundManager::getInstance().playSound("BackGroundSound");
        else
            SoundManager::getInstance().stopSound("BackGroundSound");
    } else if (target == sfx_.get()) {
        flip(*sfx_, data_.isSFXOn, "isSFXOn");
    } else if (target == tut_.get()) {
        flip(*tut_, data_.isTutOn, "isTutOn");
    } else if (target == reset_.get()) {
        // This only opens the dialog; nothing is reset until its confirm button comes through this
        // same handler.
        confirmation_->activate();
    } else if (target == credits_.get()) {
        request(GC::CREDIT);
    } else if (target == back_.get()) {
        setTouchable(false);
        setVisible(false);
        // Runs before the request goes out, so listeners to the title request find this screen
        // already hidden and no longer listening.
        deactivate();
        request(GC::TITLE);
    } else if (target == &confirmation_->confirmButton()) {
        gameReset();
        confirmation_->deactivate();
    } else if (target == &confirmation_->cancelButton()) {
        confirmation_->deactivate();
    }
}

void OptionScreen::write(const std::string& key, engine::StoreValue value) {
    // Either function of the store may be unset, and calling an empty std::function throws;
    // without a store the settings still change in Data.
    if (store_.set) store_.set(key, std::move(value));
}

// The new value comes from the toggle and not from negating the setting, so the two agree
// afterwards even if they differed before.
void OptionScreen::flip(OnOffButton& t, bool& setting, const std::string& key) {
    t.setIsOn(!t.isOn());
    setting = t.isOn();
    write(key, setting);
    if (store_.flush) store_.flush();
}

void OptionScreen::gameReset() {
    // The score is stored as the string "0", unlike the settings, which are stored as booleans.
    // The first flush in the loop below comes after this write too.
    write("bestScore", std::string("0"));
    for (const auto& [setting, key] :
         {std::pair{&data_.isMusicOn, "isMusicOn"}, std::pair{&data_.isSFXOn, "isSFXOn"},
          std::pair{&data_.isTutOn, "isTutOn"}}) {
        *setting = true;
        write(key, true);
        if (store_.flush) store_.flush();
    }
    // Sent last, so listeners find Data and the store already reset.
    request(GC::GAME_RESET);
}

void OptionScreen::request(std::uint32_t id) {
    NavigationEvent e({id, false});
    dispatchEvent(e);
}

// One of 1..3; a draw of exactly 0 counts as 1 (there is no sound 0).
int OptionScreen::random3() {
    return std::max(1, engine::randomInt1(app_.random().next(), 3));
}

}  // namespace nimbrel
