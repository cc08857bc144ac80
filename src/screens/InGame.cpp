#include "src/screens/InGame.h"

namespace nimbrel {

InGame::InGame(engine::Application& app) : app_(app) {}

void InGame::initialize() {
    calls_.push_back("initialize");
}

void InGame::deactivate(std::optional<std::string> reason) {
    calls_.push_back(reason ? "deactivate(" + *reason + ")" : "deactivate()");
}

void InGame::gameResume() {
    calls_.push_back("gameResume");
}

}  // namespace nimbrel
