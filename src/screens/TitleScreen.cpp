/*
 * Shows the title menu with the player's best score and turns presses into navigation requests.
 * Activation makes the screen visible and, for a registered login, asks the session for the score;
 * the answer arrives in onGetHighScore, which fills both the text and Data::lmHighScore. The three
 * buttons share one handler and the score text has its own, and both ignore input while the screen
 * is inactive.
 */
#include "src/screens/TitleScreen.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Numbers.h"
#include "engine/display/Image.h"
#include "engine/display/Touch.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/events/NavigationEvent.h"
#include "src/screens/HighScores.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

namespace {
using GC = GameConstants;

engine::Texture layer4Texture(std::string_view name) {
    auto t = Assets::getLayer4Atlas().texture(name);
    if (!t) throw std::runtime_error("layer-4 atlas: no texture " + std::string(name));
    return *t;
}

// "PLAY" → the textures "PLAY 01" normal, "PLAY 03" pressed, "PLAY 02" hover.
std::shared_ptr<HoverButton> titleButton(const std::string& stem, double x, double y) {
    auto b = std::make_shared<HoverButton>(layer4Texture(stem + " 01"), "", layer4Texture(stem + " 03"),
                                           layer4Texture(stem + " 02"));
    b->setPosition(x, y);
    return b;
}
}  // namespace

// The session is kept by reference and must outlive the screen.
TitleScreen::TitleScreen(GameContext& context, ILMSession& session, ShowHighScoreWait showWait)
    : app_(context.app()), data_(context.data()), session_(session), showWait_(std::move(showWait)) {
    const auto bg = Assets::getLayer2Atlas().texture("BCG 02");
    if (!bg) throw std::runtime_error("layer-2 atlas: no texture BCG 02");
    addChild(std::make_shared<engine::Image>(*bg));

    play_ = titleButton("PLAY", 650, 490);
    about_ = titleButton("ABOUT", 640, 540);
    options_ = titleButton("OPTIONS", 625, 600);
    const std::pair<HoverButton*, std::uint32_t> requests[] = {
        {play_.get(), GC::PLAY}, {about_.get(), GC::ABOUT}, {options_.get(), GC::OPTION}};
    // Each listener gets its own copy of the request id, because the table is gone once the
    // constructor returns.
    for (const auto& [button, request] : requests)
        button->addEventListener(engine::Event::TRIGGERED,
                                 [this, r = request](engine::Event&) { onButton(r); });
    addChild(play_);
    addChild(about_);
    addChild(options_);

    // Reads "0" until an answer arrives. The box is 330 wide at x = 610 and right-aligned, so a
    // longer score grows to the left from x = 940.
    scoreText_ = std::make_shared<engine::TextField>(330, 100, "0", "ScoreFamily", 70, engine::kBlack);
    scoreText_->setHAlign(engine::HAlign::Right);
    scoreText_->setPosition(610, 50);
    scoreText_->addEventListener(engine::Event::TOUCH, [this](engine::Event& e) { onScoreTouch(e); });
    addChild(scoreText_);
    setVisible(false);
}

// An anonymous session can be logged in too, so both tests are needed.
bool TitleScreen::registeredLogin() const {
    return session_.IsLoggedIn() && !session_.IsAnonymous();
}

void TitleScreen::activate() {
    calls_.push_back("activate");
    setVisible(true);
    listening_ = true;
    // The server refuses the list to anyone but a registered player who is logged in, and the
    // refusal leaves the text as it was; asking only then changes nothing the player sees.
    if (registeredLogin())
        session_.HighScores().GetScoreList(0, 1, std::nullopt,
                                           [this](const LMXmlElement& r) { onGetHighScore(r); });
}

// Does not cancel a score request under way: onGetHighScore does not look at listening_, so a late
// answer still updates the text and Data. The request's callback holds this screen, which must
// therefore live until the answer has come.
void TitleScreen::deactivate() {
    calls_.push_back("deactivate");
    listening_ = false;
    setVisible(false);
}

void TitleScreen::onGetHighScore(const LMXmlElement& result) {
    const ScoreList list = ScoreList::read(result);
    if (list.rank == 0) {
        scoreText_->setText("0");
        data_.lmHighScore = 0;
        return;
    }
    // The player's own entry is taken from index 0 at rank 1 and from index 1 at any other rank.
    // Rank 5 with the entries 900 and 750 shows "#5 - 750"; a list too short for the index gives a
    // score of 0.
    const std::size_t own = list.rank == 1 ? 0 : 1;
    const std::string score = own < list.context.size() ? list.context[own] : "0";
    data_.lmHighScore = engine::toNumber(score);
    scoreText_->setText("#" + std::to_string(list.rank) + " - " + score);
}

void TitleScreen::onButton(std::uint32_t request) {
    if (!listening_) return;
    if (data_.isSFXOn)
        SoundManager::getInstance().playSound(
            "BtnPress" + std::to_string(std::max(1, engine::randomInt1(app_.random().next(), 3))));
    NavigationEvent e({request, false});
    dispatchEvent(e);
}

void TitleScreen::onScoreTouch(engine::Event& e) {
    auto* te = e.as<engine::TouchEvent>();
    // The cast yields null for an event that is not a touch event, and such an event is ignored.
    if (!listening_ || !te) return;
    const auto t = te->getTouch(*scoreText_, engine::TouchPhase::Ended);
    if (!t) return;
    // Released on the text itself, not dragged off it.
    const engine::Point p = t->location(*scoreText_);
    // The point is relative to the text, so the box starts at 0,0. With a box of 330 by 100, a
    // release at 340,50 is dropped, while one exactly on the edge counts.
    if (p.x < 0 || p.y < 0 || p.x > scoreText_->boxWidth() || p.y > scoreText_->boxHeight()) return;
    if (!registeredLogin()) return;
    // Blocks the whole stage before the request goes out, so a second tap cannot ask for the list
    // again. This class does not turn touch back on; that is left to whatever handles the request.
    app_.stage().setTouchable(false);
    if (showWait_) showWait_();
    NavigationEvent request({GC::CHECK_HIGHSCORES, false});
    dispatchEvent(request);
}

}  // namespace nimbrel
