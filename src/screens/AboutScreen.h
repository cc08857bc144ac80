#pragma once
// The about screen, and the layout it shares with the credits: a long text from Info.xml in a
// scrolling box with a scroll bar (the thumb follows the text; a touch on the bar moves the
// text there), a heading and Back. The box is fitted to the screen's aspect on activation and
// is on the screen only while the screen is shown.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"
#include "engine/display/MovieClip.h"
#include "engine/display/ScrollText.h"
#include "src/button/HoverButton.h"

namespace nimbrel {

class Data;
class GameContext;

class TextScreen : public engine::DisplayObjectContainer {
  public:
    // Shows the screen, puts the text box back on top, fits it to the screen's aspect and
    // installs the scroll-bar update and touch handlers; deactivate undoes all of it.
    virtual void activate();
    void deactivate();
    bool listening() const { return listening_; }

    engine::ScrollText& textBox() const { return *text_; }
    engine::MovieClip& thumb() const { return *thumb_; }
    engine::Image& track() const { return *track_; }
    engine::Image& headingImage() const { return *heading_; }
    HoverButton& backButton() const { return *back_; }

    // What Game asked of this screen, in order (for tests of the screen flow).
    const std::vector<std::string>& calls() const { return calls_; }

  protected:
    // `heading` is the heading texture, placed at (`headingX`, 130); Back sends `backRequest`.
    TextScreen(GameContext& context, std::string text, const std::string& heading, double headingX,
               std::uint32_t backRequest);

    engine::Application& app_;
    Data& data_;
    std::vector<std::string> calls_;

  private:
    void updateThumb();
    void onBarTouch(engine::Event& e);
    void onBack();

    std::uint32_t backRequest_;
    std::shared_ptr<engine::Image> heading_, track_;
    std::shared_ptr<engine::MovieClip> thumb_;
    std::shared_ptr<HoverButton> back_;
    std::shared_ptr<engine::ScrollText> text_;
    engine::ListenerId frameListener_ = 0, thumbListener_ = 0, trackListener_ = 0;
    bool listening_ = false;
};

class AboutScreen final : public TextScreen {
  public:
    AboutScreen(GameContext& context, std::string text);
};

}  // namespace nimbrel
