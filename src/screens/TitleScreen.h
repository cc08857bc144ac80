#pragma once
// The title screen: Play, About, Options, and the player's best score and rank.
// This is the screen's frame: it is shown, hidden, activated and deactivated by Game; its
// content comes with the screen's own work.

#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/display/DisplayObjectContainer.h"

namespace nimbrel {

class TitleScreen : public engine::DisplayObjectContainer {
  public:
    explicit TitleScreen(engine::Application& app);

    // Shows the screen and installs its listeners; deactivate removes them and hides it.
    void activate();
    void deactivate();

    // What Game asked of this screen, in order (for tests of the screen flow).
    const std::vector<std::string>& calls() const { return calls_; }

  protected:
    engine::Application& app_;
    std::vector<std::string> calls_;
};

}  // namespace nimbrel
