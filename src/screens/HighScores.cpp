/*
 * Builds the high-score screen, asks the research session for the table and turns the XML answer
 * into lines of text. The constructor creates a fixed set of text fields once and leaves the
 * screen hidden; each answer only rewrites, recolours and moves those fields. Control runs from
 * calculateScores through the session's callbacks to onGetHighScore, which parses with
 * ScoreList::read and picks one of two layouts. Showing the list and accepting the Back button are
 * separate: an answer makes the screen visible, but Back does nothing until activate has been
 * called.
 */
#include "src/screens/HighScores.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Numbers.h"
#include "engine/display/Image.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

namespace {
using GC = GameConstants;

constexpr std::uint32_t kWhite = 0xFFFFFF;
// Left edge of a centred 450-wide line, moved 10 to the right: 512 - 225 + 10 = 297.
constexpr double kLineX = 1024.0 / 2 - 225 + 10;

engine::Texture screenTexture(std::string_view name) {
    auto t = Assets::getScreenAtlas().texture(name);
    if (!t) throw std::runtime_error("screen atlas: no texture " + std::string(name));
    return *t;
}

// An entry with a missing or blank Score still adds an empty string, so list positions keep
// matching places in the table. For blank text both searches return npos: the first erase empties
// the string, and npos + 1 wraps to 0 for the second.
std::vector<std::string> scores(const pugi::xml_node& list, const char* entry) {
    std::vector<std::string> out;
    for (const pugi::xml_node e : list.children(entry)) {
        std::string s = e.child("Score").text().get();
        s.erase(0, s.find_first_not_of(" \t\r\n"));
        s.erase(s.find_last_not_of(" \t\r\n") + 1);
        out.push_back(s);
    }
    return out;
}
}  // namespace

ScoreList ScoreList::read(const LMXmlElement& result) {
    ScoreList list;
    const pugi::xml_node root = result.element();
    list.rank = engine::toInt32(engine::toNumber(root.child("Rank").text().get()));
    list.top = scores(root.child("Highscores"), "Highscore");
    list.context = scores(root.child("ContextScores"), "ContextScore");
    return list;
}

HighScores::HighScores(GameContext& context, ILMSession& session, Hooks hooks)
    : app_(context.app()), data_(context.data()), session_(session), hooks_(std::move(hooks)) {
    addChild(std::make_shared<engine::Image>(screenTexture("about screen/BCG")));
    back_ = std::make_shared<HoverButton>(screenTexture("about screen/Back 01"), "",
                                          screenTexture("about screen/Back 03"),
                                          screenTexture("about screen/Back 02"));
    back_->setPosition(20, 650);
    back_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event&) { onBack(); });
    addChild(back_);

    heading_ =
        std::make_shared<engine::TextField>(500, 200, "HIGHSCORES", "ScoreFamily", 100, engine::kBlack);
    heading_->setPosition((1024 - 500) / 2.0, 90);
    addChild(heading_);

    // Seven slots, 54 apart, from y 235 to 559. Slot 3, at 397, is the separator and keeps its "-"
    // text, centred; the others are rewritten by each answer.
    for (int i = 0; i < 7; ++i) {
        auto f = std::make_shared<engine::TextField>(450, 54, "-", "ScoreFamily", 60, engine::kBlack, true);
        f->setHAlign(i == 3 ? engine::HAlign::Center : engine::HAlign::Left);
        f->setPosition(kLineX, 235 + 54 * i);
        addChild(f);
        fields_.push_back(std::move(f));
    }
    setVisible(false);
}

engine::TextField& HighScores::line(int n) const {
    if (n < 1 || n > 6) throw std::out_of_range("high-score line " + std::to_string(n));
    return *fields_[static_cast<std::size_t>(n <= 3 ? n - 1 : n)];
}

void HighScores::activate() {
    calls_.push_back("activate");
    listening_ = true;
}

void HighScores::deactivate() {
    calls_.push_back("deactivate");
    listening_ = false;
    setVisible(false);
    if (data_.currentScreen == GC::TITLE_SCREEN && hooks_.showWidget) hooks_.showWidget();
}

// Both callbacks capture this, so the screen must outlive the request.
void HighScores::calculateScores() {
    calls_.push_back("calculateScores");
    // Refused locally (no registered login) or failed: no answer will come, so the wait ends
    // here. A failed request can still be answered after a retry; the list then shows as usual.
    if (!session_.IsLoggedIn() || session_.IsAnonymous()) {
        endWait();
        return;
    }
    // Seven top scores are requested although at most six are shown: the seventh tells
    // onGetHighScore that the table goes on beyond six.
    session_.HighScores().GetScoreList(
        7, 1, std::nullopt, [this](const LMXmlElement& r) { onGetHighScore(r); },
        [this](const LMErrorEvent&) { endWait(); });
}

void HighScores::endWait() {
    if (hooks_.endWait) hooks_.endWait();
}

// After a failed and then retried request, endWait runs a second time here, so the hook has to
// tolerate repeated calls.
void HighScores::onGetHighScore(const LMXmlElement& result) {
    endWait();
    setVisible(true);

    const ScoreList list = ScoreList::read(result);
    std::vector<std::string> context = list.context;
    // Stands in for the place below the player when the server sends none, as for a player in last
    // place.
    context.emplace_back("0");
    const std::int32_t rank = list.rank;
    // Sets the colour on both branches, because the fields are reused and a line marked white by
    // an earlier answer must turn black again.
    const auto set = [this](int n, const std::string& text, bool own) {
        engine::TextField& f = line(n);
        f.setText(own ? text + " < YOU" : text);
        f.setColor(own ? kWhite : engine::kBlack);
    };

    // Rank 5 or better, or 0 for no score, fits the plain list of six. From rank 6 on, with more
    // than six top scores, the list splits.
    if (list.top.size() <= 6 || rank <= 5) {
        for (int i = 1; i <= 6; ++i) {
            // Places beyond the end of the table show "0" and are not marked as the player's own.
            const bool has = static_cast<std::size_t>(i) <= list.top.size();
            const std::string score = has ? list.top[static_cast<std::size_t>(i - 1)] : "0";
            set(i, "#" + std::to_string(i) + " - " + score, has && i == rank && !list.context.empty());
            // Without the separator the six lines start half a line lower, at 262, and end at 532,
            // so the block keeps the same middle (397) as the seven slots.
            line(i).setY(262 + 54 * (i - 1));
        }
        separator().setVisible(false);
    } else {
        for (int i = 1; i <= 3; ++i) {
            set(i, "#" + std::to_string(i) + " - " + list.top[static_cast<std::size_t>(i - 1)], false);
            line(i).setY(235 + 54 * (i - 1));
        }
        separator().setVisible(true);
        separator().setY(397);
        for (int i = 4; i <= 6; ++i) {
            const std::size_t c = static_cast<std::size_t>(i - 4);
            const std::string score = c < context.size() ? context[c] : "0";
            set(i, "#" + std::to_string(rank + (i - 5)) + " - " + score, i == 5);
            line(i).setY(235 + 54 * i);
        }
    }
}

// The button's listener stays registered for the life of the screen, so listening_ is what makes a
// touch count.
void HighScores::onBack() {
    if (!listening_) return;
    if (data_.isSFXOn)
        SoundManager::getInstance().playSound(
            "Hit" + std::to_string(std::max(1, engine::randomInt1(app_.random().next(), 3))));
    deactivate();
}

}  // namespace nimbrel
