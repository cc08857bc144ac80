#pragma once
// The credits: the about screen's layout with the credits text, which scrolls by itself from
// the top to its end over TIME_TO_SCROLL seconds every time the screen is shown, until a touch
// on the scroll bar or the text stops it.

#include <string>

#include "src/screens/AboutScreen.h"

namespace nimbrel {

class CreditScreen final : public TextScreen {
  public:
    CreditScreen(GameContext& context, std::string text);

    void activate() override;
};

}  // namespace nimbrel
