#pragma once
// The gameplay screen. This is its frame as Game drives it: a game is started with initialize,
// ended with deactivate (the reason decides the closing record) and resumed from the pause
// screen with gameResume. The game itself comes with the gameplay work.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/Timer.h"
#include "engine/display/DisplayObjectContainer.h"

namespace nimbrel {

class InGame : public engine::DisplayObjectContainer {
  public:
    explicit InGame(engine::Application& app);

    // Sets up and starts a new game.
    void initialize();
    // Ends the running game. "Quit" and "Restart" send a closing record; no reason sends none
    // (the game-over sequence has sent its own); "Forced Quit" sends none either.
    void deactivate(std::optional<std::string> reason = std::nullopt);
    void gameResume();

    const std::vector<std::string>& calls() const { return calls_; }

  protected:
    // Builds the world and overlays, once, after the tuning file has been handled.
    void drawGame();

    engine::Application& app_;
    std::vector<std::string> calls_;

  private:
    // The tuning file, requested when the screen is first added to the display list.
    std::unique_ptr<engine::Timer> tuningRequest_;
};

}  // namespace nimbrel
