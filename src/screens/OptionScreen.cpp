#include "src/screens/OptionScreen.h"

namespace nimbrel {

OptionScreen::OptionScreen(engine::Application& app) : app_(app) {}

void OptionScreen::activate() {
    calls_.push_back("activate");
    setVisible(true);
}

void OptionScreen::deactivate() {
    calls_.push_back("deactivate");
    setVisible(false);
}

void OptionScreen::btnReset() {
    calls_.push_back("btnReset");
}

}  // namespace nimbrel
