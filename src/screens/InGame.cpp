#include "src/screens/InGame.h"

#include "src/TuningFile.h"

namespace nimbrel {

InGame::InGame(engine::Application& app) : app_(app) {
    // The tuning file is read once, when the screen first joins the stage; the screen is built
    // when it has been handled.
    addEventListener(engine::Event::ADDED_TO_STAGE, [this](engine::Event&) {
        if (tuningRequest_) return;
        tuningRequest_ = TuningFile::request(app_, TuningFile::shippedFile(), [this] { drawGame(); });
    });
}

void InGame::drawGame() {
    // The world and overlays come with the gameplay work.
}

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
