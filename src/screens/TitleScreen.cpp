#include "src/screens/TitleScreen.h"

namespace nimbrel {

TitleScreen::TitleScreen(engine::Application& app) : app_(app) {}

void TitleScreen::activate() {
    calls_.push_back("activate");
    setVisible(true);
}

void TitleScreen::deactivate() {
    calls_.push_back("deactivate");
    setVisible(false);
}

}  // namespace nimbrel
