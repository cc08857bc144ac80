#include "src/screens/CreditScreen.h"

namespace nimbrel {

CreditScreen::CreditScreen(engine::Application& app, std::string text) : app_(app), text_(std::move(text)) {}

void CreditScreen::activate() {
    calls_.push_back("activate");
    setVisible(true);
}

void CreditScreen::deactivate() {
    calls_.push_back("deactivate");
    setVisible(false);
}

}  // namespace nimbrel
