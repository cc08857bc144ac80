#include "src/screens/TitleScreen.h"

#include "engine/display/Button.h"
#include "engine/display/Image.h"
#include "src/Assets.h"
#include "src/GameConstants.h"
#include "src/events/NavigationEvent.h"

namespace nimbrel {

TitleScreen::TitleScreen(engine::Application& app) : app_(app) {
    // The background and the way into a game; the rest of the screen comes with its own work.
    if (const auto bg = Assets::getLayer2Atlas().texture("BCG 02"))
        addChild(std::make_shared<engine::Image>(*bg));
    const auto& buttons = Assets::getLayer4Atlas();
    if (const auto up = buttons.texture("PLAY 01")) {
        auto play = std::make_shared<engine::Button>(*up, "", buttons.texture("PLAY 03").value_or(*up));
        play->setPosition(650, 490);
        play->addEventListener(engine::Event::TRIGGERED, [this](engine::Event&) {
            NavigationEvent e({GameConstants::PLAY, false});
            dispatchEvent(e);
        });
        addChild(play);
    }
}

void TitleScreen::activate() {
    calls_.push_back("activate");
    setVisible(true);
}

void TitleScreen::deactivate() {
    calls_.push_back("deactivate");
    setVisible(false);
}

}  // namespace nimbrel
