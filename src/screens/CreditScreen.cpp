/*
 * Adds a self-running scroll to the shared text layout: the base activation fits the box first,
 * because the scroll's end point depends on the box's size.
 */
#include "src/screens/CreditScreen.h"

#include "src/GameConstants.h"

namespace nimbrel {

CreditScreen::CreditScreen(GameContext& context, std::string text)
    : TextScreen(context, std::move(text), "about screen/credits", 345, GameConstants::OPTION) {}

void CreditScreen::activate() {
    TextScreen::activate();
    textBox().setVerticalScrollPosition(0);
    textBox().scrollToVerticalPosition(textBox().maxVerticalScrollPosition(), GameConstants::TIME_TO_SCROLL);
}

}  // namespace nimbrel
