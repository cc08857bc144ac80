#pragma once
// The title screen: Play, About, Options, and the player's best score and rank on the research
// server's table, asked for at every activation. Touching the score opens the high-score list
// (only for a registered player who is logged in: the server refuses the list to anyone else).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/TextField.h"
#include "src/Lumora/ILMSession.h"
#include "src/button/HoverButton.h"

namespace nimbrel {

class Data;
class GameContext;

class TitleScreen : public engine::DisplayObjectContainer {
  public:
    // What a touch on the score needs from the root: the dim overlay and the wait spinner over
    // the display while the list is requested. Unset, nothing is shown.
    using ShowHighScoreWait = std::function<void()>;

    TitleScreen(GameContext& context, ILMSession& session, ShowHighScoreWait showWait = {});

    // Shows the screen, listens to its buttons and the score, and asks the server for the best
    // score; deactivate stops listening and hides it.
    void activate();
    void deactivate();
    bool listening() const { return listening_; }

    // The server's answer to the best-score request: "0" for rank 0, else "#rank - score".
    void onGetHighScore(const LMXmlElement& result);

    engine::TextField& scoreText() const { return *scoreText_; }
    HoverButton& playButton() const { return *play_; }
    HoverButton& aboutButton() const { return *about_; }
    HoverButton& optionsButton() const { return *options_; }

    // What Game asked of this screen, in order (for tests of the screen flow).
    const std::vector<std::string>& calls() const { return calls_; }

  protected:
    engine::Application& app_;
    Data& data_;
    std::vector<std::string> calls_;

  private:
    void onButton(std::uint32_t request);
    void onScoreTouch(engine::Event& e);
    bool registeredLogin() const;

    ILMSession& session_;
    ShowHighScoreWait showWait_;
    std::shared_ptr<HoverButton> play_, about_, options_;
    std::shared_ptr<engine::TextField> scoreText_;
    bool listening_ = false;
};

}  // namespace nimbrel
