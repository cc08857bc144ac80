#include "src/screens/HighScores.h"

namespace nimbrel {

HighScores::HighScores(engine::Application& app) : app_(app) {}

void HighScores::activate() {
    calls_.push_back("activate");
    setVisible(true);
}

void HighScores::deactivate() {
    calls_.push_back("deactivate");
    setVisible(false);
}

void HighScores::calculateScores() {
    calls_.push_back("calculateScores");
}

}  // namespace nimbrel
