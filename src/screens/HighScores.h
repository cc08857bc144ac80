#pragma once
// The high-score list from the research server, shown over the title or the game-over screen.
// A touch on a best score puts up the wait (dim overlay, spinner, no touches), Game then asks
// this screen for the list; the answer ends the wait and shows the top of the table, or for a
// player below sixth place the top three and the places around the player's own. Back uncovers
// the screen underneath.
//
// The wait also ends, with the screen left hidden, when the request is refused (the player is
// not a registered, logged-in player) or fails: no answer would come then.

#include <cstdint>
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

// What the menus read of the server's score-list answer: the player's rank (0: no score), the
// top scores best first, and the scores around the player's own, each as the server wrote it.
struct ScoreList {
    std::int32_t rank = 0;
    std::vector<std::string> top;
    std::vector<std::string> context;

    static ScoreList read(const LMXmlElement& result);
};

class HighScores : public engine::DisplayObjectContainer {
  public:
    struct Hooks {
        std::function<void()> endWait;     // removes the dim overlay and spinner, touches back on
        std::function<void()> showWidget;  // puts the connection widget back over the title
    };

    HighScores(GameContext& context, ILMSession& session, Hooks hooks = {});

    // Starts (stops) listening to the Back button; deactivate also hides the screen and, over
    // the title, puts the connection widget back.
    void activate();
    void deactivate();
    // Asks the server for the top 7 and one place either side of the player.
    void calculateScores();
    // The server's answer: ends the wait, fills the seven lines and shows the screen.
    void onGetHighScore(const LMXmlElement& result);

    // Lines 1..6 (the separator is not one of them) and the separator.
    engine::TextField& line(int n) const;
    engine::TextField& separator() const { return *fields_[3]; }
    engine::TextField& heading() const { return *heading_; }
    HoverButton& backButton() const { return *back_; }
    bool listening() const { return listening_; }

    // What Game asked of this screen, in order (for tests of the screen flow).
    const std::vector<std::string>& calls() const { return calls_; }

  protected:
    engine::Application& app_;
    Data& data_;
    std::vector<std::string> calls_;

  private:
    void endWait();
    void onBack();

    ILMSession& session_;
    Hooks hooks_;
    std::shared_ptr<HoverButton> back_;
    std::shared_ptr<engine::TextField> heading_;
    std::vector<std::shared_ptr<engine::TextField>> fields_;  // seven; index 3 is the separator
    bool listening_ = false;
};

}  // namespace nimbrel
