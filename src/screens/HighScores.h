#pragma once
// The high-score list from the research server, over the title screen.
// This is the screen's frame: it is shown, hidden, activated and deactivated by Game; its
// content comes with the screen's own work.

#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/display/DisplayObjectContainer.h"

namespace nimbrel {

class HighScores : public engine::DisplayObjectContainer {
  public:
    explicit HighScores(engine::Application& app);

    // Shows the screen and installs its listeners; deactivate removes them and hides it.
    void activate();
    void deactivate();
    // Asks the research server for the list around the player.
    void calculateScores();

    // What Game asked of this screen, in order (for tests of the screen flow).
    const std::vector<std::string>& calls() const { return calls_; }

  protected:
    engine::Application& app_;
    std::vector<std::string> calls_;
};

}  // namespace nimbrel
