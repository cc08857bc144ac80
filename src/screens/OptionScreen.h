#pragma once
// The options screen: music, sound-effect and tutorial toggles, credits and the game reset.
// This is the screen's frame: it is shown, hidden, activated and deactivated by Game; its
// content comes with the screen's own work.

#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/display/DisplayObjectContainer.h"

namespace nimbrel {

class OptionScreen : public engine::DisplayObjectContainer {
  public:
    explicit OptionScreen(engine::Application& app);

    // Shows the screen and installs its listeners; deactivate removes them and hides it.
    void activate();
    void deactivate();
    // Makes the toggles show the current settings.
    void btnReset();

    // What Game asked of this screen, in order (for tests of the screen flow).
    const std::vector<std::string>& calls() const { return calls_; }

  protected:
    engine::Application& app_;
    std::vector<std::string> calls_;
};

}  // namespace nimbrel
