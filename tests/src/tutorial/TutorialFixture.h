#pragma once
// A tutorial game on the headless gameplay screen, with the shipped tutorial texts. Bubbles are
// dismissed by taps; attempts are flown by a pilot that holds the raven at a point while the
// target area scrolls towards it.

#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ingame/InGameFixture.h"
#include "src/PhysicsData.h"
#include "src/events/NavigationEvent.h"
#include "src/layers/TutLayer.h"
#include "src/objects/Obstacles.h"

namespace nimbrel::testing {

class TutorialFixture : public InGameFixture {
  protected:
    std::vector<NavigationEvent::Params> requests;

    void SetUp() override {
        InGameFixture::SetUp();
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((Assets::directory() / "Info.xml").c_str()));
        data().tutorialTexts.clear();
        for (auto t : doc.child("info").child("tutorialTexts").children("text"))
            data().tutorialTexts.emplace_back(t.text().get());
        ASSERT_EQ(data().tutorialTexts.size(), 27u);
        game->addEventListener(NavigationEvent::CHANGE_SCREEN, [this](engine::Event& e) {
            if (auto* n = e.as<NavigationEvent>()) requests.push_back(n->params());
        });
    }

    TutLayer& tut() const { return *game->tutLayer(); }

    // A first game with the tutorial on, past the dismissal guard of a fresh game clock.
    void startTutorial() {
        settings->setTutOn(true);
        game->initialize();
        runFor(600);
        log->clear();
    }
    // Puts the tutorial on message step n with its bubble waiting, as if the steps before it
    // had been played: from the first level flight on, the start tree has long gone.
    void jumpTo(std::uint32_t n) {
        if (n >= 5) openSky();
        tut().setSeqNo(n);
        tut().setIsPaused(true);
        tut().nextSeq();
        data().gameState = GC::TUTORIAL;
        runFor(600);
        log->clear();
    }
    // A tap in the play area (input "2" in the tutorial state).
    void dismiss() { tap(512, 600); }
    // Waits out the dismissal guard after an attempt, then dismisses.
    void dismissLater() {
        runFor(500);
        dismiss();
    }
    // Holds the raven at (x, y) flying level at `speed` until the attempt ends or `frames` pass;
    // `each` runs before every frame. Returns the frames run.
    int holdAt(double x, double y, double speed, int frames = 1200, const std::function<void()>& each = {}) {
        int n = 0;
        while (n < frames && data().gameState != GC::TUTORIAL) {
            game->ravenBody().setPosition({x, y});
            game->setSpeedY(0);
            game->scoreLayer().setSpeed(speed);
            if (each) each();
            app->stepFrame();
            ++n;
        }
        return n;
    }
    // Sets the raven down on the ground level at a gentle speed from flight.
    void landGently() {
        game->scoreLayer().setSpeed(0);
        game->ravenBody().setPosition({game->ravenBody().position().x, 639});
        game->setSpeedY(-1000);
        app->stepFrame();
    }
    // Lines sent since the last clear, from the first one equal to `from` on.
    std::vector<std::string> linesFrom(const std::string& from) const {
        auto it = std::find(log->lines.begin(), log->lines.end(), from);
        return {it, log->lines.end()};
    }
    // Within one frame's motion of `p`.
    static void expectNear(engine::Point actual, engine::Point p) {
        EXPECT_NEAR(actual.x, p.x, 2);
        EXPECT_NEAR(actual.y, p.y, 2);
    }
    // Part and x of every obstacle body, in the space's order.
    std::vector<std::pair<std::string, double>> obstacleXs() const {
        std::vector<std::pair<std::string, double>> out;
        for (const auto& body : game->space().bodies()) {
            const auto* data = PhysicsData::userData(*body);
            const auto* o = data ? dynamic_cast<const Obstacles*>(data->graphic.get()) : nullptr;
            if (o) out.emplace_back(o->part(), body->position().x);
        }
        return out;
    }
    bool inputOn(int n) const {
        return game->uiButton(n - 1).touchable() && game->uiButton(n - 1).currentFrame() == 0;
    }
    std::vector<int> enabledInputs() const {
        std::vector<int> out;
        for (int n = 1; n <= 6; ++n)
            if (game->uiButton(n - 1).touchable()) out.push_back(n);
        return out;
    }
};

}  // namespace nimbrel::testing
