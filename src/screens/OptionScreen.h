#pragma once
// The options screen: music, sound-effect and tutorial toggles, each change stored in the
// settings store and flushed at once; the game reset behind a confirmation dialog; the way to
// the credits; Back to the title.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/store/LocalStore.h"
#include "src/button/HoverButton.h"
#include "src/button/OnOffButton.h"
#include "src/screens/ConfirmationScreen.h"

namespace nimbrel {

class Data;
class GameContext;

class OptionScreen : public engine::DisplayObjectContainer {
  public:
    // Where the settings go: the local settings store "ravenHighScore" (Game wires it).
    struct SettingsStore {
        std::function<void(std::string key, engine::StoreValue value)> set;
        std::function<void()> flush;
        // A store of that name, written and flushed as the screen asks.
        static SettingsStore of(engine::LocalStore& store);
    };

    OptionScreen(GameContext& context, SettingsStore store);

    // Shows the screen and listens to its buttons; deactivate stops listening and hides it.
    void activate();
    void deactivate();
    bool listening() const { return listening_; }
    // Makes the toggles show Data::isMusicOn, Data::isSFXOn and Data::isTutOn.
    void btnReset();

    OnOffButton& musicToggle() const { return *music_; }
    OnOffButton& sfxToggle() const { return *sfx_; }
    OnOffButton& tutorialToggle() const { return *tut_; }
    HoverButton& creditsButton() const { return *credits_; }
    HoverButton& resetButton() const { return *reset_; }
    HoverButton& backButton() const { return *back_; }
    ConfirmationScreen& confirmation() const { return *confirmation_; }

    // What Game asked of this screen, in order (for tests of the screen flow).
    const std::vector<std::string>& calls() const { return calls_; }

  protected:
    engine::Application& app_;
    Data& data_;
    std::vector<std::string> calls_;

  private:
    void onTriggered(engine::Event& e);
    void write(const std::string& key, engine::StoreValue value);
    void flip(OnOffButton& toggle, bool& setting, const std::string& key);
    void gameReset();
    void request(std::uint32_t id);
    int random3();

    SettingsStore store_;
    std::shared_ptr<OnOffButton> music_, sfx_, tut_;
    std::shared_ptr<HoverButton> credits_, reset_, back_;
    std::shared_ptr<ConfirmationScreen> confirmation_;
    bool listening_ = false;
};

}  // namespace nimbrel
