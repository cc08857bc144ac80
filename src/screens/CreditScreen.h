#pragma once
// The credits: the credits text of Info.xml, scrolling.
// This is the screen's frame: it is shown, hidden, activated and deactivated by Game; its
// content comes with the screen's own work.

#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/display/DisplayObjectContainer.h"

namespace nimbrel {

class CreditScreen : public engine::DisplayObjectContainer {
  public:
    CreditScreen(engine::Application& app, std::string text);

    // Shows the screen and installs its listeners; deactivate removes them and hides it.
    void activate();
    void deactivate();

    // What Game asked of this screen, in order (for tests of the screen flow).
    const std::vector<std::string>& calls() const { return calls_; }

  protected:
    engine::Application& app_;
    std::vector<std::string> calls_;
    std::string text_;
};

}  // namespace nimbrel
