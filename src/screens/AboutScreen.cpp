#include "src/screens/AboutScreen.h"

namespace nimbrel {

AboutScreen::AboutScreen(engine::Application& app, std::string text) : app_(app), text_(std::move(text)) {}

void AboutScreen::activate() {
    calls_.push_back("activate");
    setVisible(true);
}

void AboutScreen::deactivate() {
    calls_.push_back("deactivate");
    setVisible(false);
}

}  // namespace nimbrel
