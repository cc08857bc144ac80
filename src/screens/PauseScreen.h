#pragma once
// The pause panel inside the gameplay screen. During play it shows only a small pause button;
// pressing it asks the gameplay loop to pause (it takes effect on the loop's next frame, which
// then shows the panel). The panel holds restart, a menu button back to the title screen and
// on/off toggles for music and sound effects; the play button in the pause button's place
// resumes at once. Every press on the screen clicks when sound effects are on.

#include <memory>

#include "engine/app/Application.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"
#include "src/PlayerSettings.h"
#include "src/button/HoverButton.h"
#include "src/button/OnOffButton.h"

namespace nimbrel {

class Data;
class GameContext;

class PauseScreen final : public engine::DisplayObjectContainer {
  public:
    // The toggles write the music and sound-effect settings through `settings`.
    PauseScreen(GameContext& context, PlayerSettings& settings);

    // The toggles show Data::isMusicOn and Data::isSFXOn.
    void btnReset();
    // Pause button visible, play button hidden; showResume() the reverse.
    void showPause();
    void showResume();
    // Shows or hides the panel: background, menu, restart and the two toggles.
    void show();
    void hide();

    engine::Image& background() const { return *background_; }
    HoverButton& menuButton() const { return *menu_; }
    HoverButton& restartButton() const { return *restart_; }
    OnOffButton& musicToggle() const { return *music_; }
    OnOffButton& sfxToggle() const { return *sfx_; }
    HoverButton& pauseButton() const { return *pause_; }
    HoverButton& playButton() const { return *play_; }

  private:
    void onPauseOrPlay();
    void onMusic();
    void onSFX();
    void leave(std::uint32_t request);
    void click(const engine::Event& e);
    int random3();

    engine::Application& app_;
    Data& data_;
    PlayerSettings& settings_;
    std::shared_ptr<engine::Image> background_;
    std::shared_ptr<HoverButton> menu_, restart_, pause_, play_;
    std::shared_ptr<OnOffButton> music_, sfx_;
};

}  // namespace nimbrel
