// Tutorial attempts that meet the world: landings on branches, on the ground and on objects, the
// crash landing in the target, walking to the food, eating it and flying off the ground, the
// frames in which an attempt is won and lost at once, and the whole tutorial end to end.

#include <gtest/gtest.h>

#include <functional>

#include "src/objects/Food.h"
#include "src/objects/Raven.h"
#include "tutorial/TutorialFixture.h"

namespace nimbrel {
namespace {

using GC = GameConstants;

class TutorialLanding : public testing::TutorialFixture {
  protected:
    // The first body whose graphic is an obstacle part `part`, or null.
    std::shared_ptr<engine::PhysicsBody> obstacleBody(const std::string& part) const {
        for (const auto& body : game->space().bodies()) {
            const auto* data = PhysicsData::userData(*body);
            const auto* o = data ? dynamic_cast<const Obstacles*>(data->graphic.get()) : nullptr;
            if (o && o->part() == part) return body;
        }
        return nullptr;
    }
    bool foodLeft() const {
        for (const auto& body : game->space().bodies()) {
            const auto* data = PhysicsData::userData(*body);
            if (data && dynamic_cast<const Food*>(data->graphic.get())) return true;
        }
        return false;
    }
    // Puts the raven just above `surface` so that its legs touch it, sinking slowly.
    void descendOnto(const engine::PhysicsBody& surface) {
        const auto s = surface.position();
        for (int dy = -120; dy <= 40; dy += 2)
            for (int dx = -120; dx <= 120; dx += 4) {
                const engine::Point r{std::min(200.0, s.x + dx), s.y + dy};
                game->ravenBody().setPosition(r);
                game->legsBody().setPosition({r.x - 15, r.y + 36});
                for (const auto& b : game->space().overlapping(game->legsBody()))
                    if (b.get() == &surface) {
                        game->setSpeedY(-10);
                        game->scoreLayer().setSpeed(0);
                        app->stepFrame();
                        return;
                    }
            }
        ADD_FAILURE() << "no spot above the surface";
    }
    // Holds the flying raven at (200, y) until the target area's left edge is at most `edge`.
    void flyUntilTheBoxIsAt(double y, double edge, double speed) {
        for (int i = 0; i < 1200 && tut().getReachAreaBounds().x > edge; ++i) {
            game->ravenBody().setPosition({200, y});
            game->setSpeedY(0);
            game->scoreLayer().setSpeed(speed);
            app->stepFrame();
            ASSERT_EQ(data().gameState, GC::FLYING);
        }
    }
    // From the landing bubble (12), flies to the target and sets the raven down in it.
    void landInTheTarget() {
        flyUntilTheBoxIsAt(600, 185, 3000);
        landGently();
        app->stepFrame();
    }
};

TEST_F(TutorialLanding, InTheTakeOffStepABranchIsAPlaceToRestButTheGroundFails) {
    startTutorial();
    jumpTo(2);
    dismiss();
    dismiss();  // the take-off
    runFor(600);
    game->scoreLayer().setScoreDistance(10);
    log->clear();
    const auto branch = obstacleBody("landing");
    ASSERT_TRUE(branch);
    descendOnto(*branch);
    ASSERT_EQ(data().gameState, GC::GROUND);
    app->runFrames(30);
    EXPECT_EQ(data().gameState, GC::GROUND);
    EXPECT_FALSE(sent(GC::EVENT_TUTORIAL_OBJECTIVE_FAILURE));
    EXPECT_EQ(tut().seqNo(), 4u);

    // Off the branch again and down to the ground level. A climbing flap pushes the raven only
    // a little way forward: within half a second it would sink back onto the branch.
    tap(512, 100);
    ASSERT_EQ(data().gameState, GC::FLYING);
    runFor(300);
    ASSERT_EQ(data().gameState, GC::FLYING);
    landGently();
    app->stepFrame();
    EXPECT_EQ(linesFrom("36"), (std::vector<std::string>{"36", "11 ID=4"}));
    EXPECT_EQ(data().gameState, GC::TUTORIAL);
}

TEST_F(TutorialLanding, AnyLandingFailsALevelFlight) {
    struct Row {
        std::uint32_t message;
        const char* where;  // "ground", or the landing part of the step's own obstacle
        std::uint32_t retry;
    };
    const std::vector<Row> rows = {
        {5, "ground", 7}, {5, "branch", 7}, {8, "ground", 10}, {20, "ground", 22}, {23, "billboard", 25},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.message) + " " + r.where);
        startTutorial();
        jumpTo(r.message);
        dismiss();
        game->scoreLayer().setScoreDistance(10);  // surfaces count once there is a score
        runFor(500);
        dismiss();
        ASSERT_EQ(data().gameState, GC::FLYING);
        log->clear();
        if (std::string(r.where) == "ground") {
            landGently();
        } else {
            const auto surface = obstacleBody("landing");
            ASSERT_TRUE(surface);
            // Flies above it until it has come within reach, then sinks onto it.
            for (int i = 0; i < 600 && surface->position().x > 230; ++i) {
                game->ravenBody().setPosition({200, 250});
                game->setSpeedY(0);
                game->scoreLayer().setSpeed(4000);
                app->stepFrame();
            }
            ASSERT_EQ(data().gameState, GC::FLYING);
            descendOnto(*surface);  // lands, and the same frame's check fails the attempt
        }
        app->stepFrame();
        EXPECT_TRUE(sent(GC::EVENT_LAND));
        EXPECT_EQ(linesFrom("36"), (std::vector<std::string>{"36", "11 ID=" + std::to_string(r.retry)}));
        EXPECT_EQ(data().gameState, GC::TUTORIAL);
        EXPECT_FALSE(game->groundUI().visible());
        game->deactivate("Quit");
    }
}

TEST_F(TutorialLanding, TheLandingStepWantsAGentleLandingInsideTheTarget) {
    struct Row {
        const char* what;
        double edge;        // where the target's left edge is when the raven comes down
        double speed;       // horizontal speed at touch-down
        const char* first;  // the record that follows
        std::uint32_t step;
    };
    const double crash = data().maxLandingSpeed + 2000;
    const std::vector<Row> rows = {
        {"gentle, inside", 185, 0, "35", 14},
        {"crash, inside", 185, crash, "36", 13},
        {"gentle, before the target", 380, 0, "36", 13},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        startTutorial();
        jumpTo(11);
        dismiss();
        runFor(500);
        dismiss();
        flyUntilTheBoxIsAt(600, r.edge, 3000);
        log->clear();
        game->scoreLayer().setSpeed(r.speed);
        game->ravenBody().setPosition({200, 639});
        game->setSpeedY(-1000);
        app->runFrames(2);
        EXPECT_EQ(linesFrom(r.first), (std::vector<std::string>{r.first, "11 ID=" + std::to_string(r.step)}));
        EXPECT_EQ(tut().seqNo(), r.step);
        if (r.step == 14) {
            EXPECT_EQ(game->ravenBody().angle(), 0);
        }
        game->deactivate("Quit");
    }
}

TEST_F(TutorialLanding, WinningAndLosingInTheSameFrameShowsTheNextBubbleThenPutsTheRavenBack) {
    struct Row {
        std::uint32_t jump;                // the bubble the test starts from
        std::uint32_t next;                // the bubble the win shows, and shows again
        std::function<void()> winAndLose;  // from the shown bubble to the end of the attempt
    };
    const std::vector<Row> rows = {
        {14, 16,
         [this] {
             dismiss();  // bubble 14: the food and the bush appear
             dismissLater();
             // Walks right until the target comes under the raven; the energy runs out then.
             touch(engine::TouchPhase::Began, 950, 700);
             for (int i = 0; i < 2000 && data().gameState != GC::TUTORIAL; ++i) {
                 if (tut().getReachAreaBounds().x <= game->ravenBody().position().x - 25)
                     game->setCurrEnergy(0);
                 app->stepFrame();
             }
             touch(engine::TouchPhase::Ended, 950, 700);
         }},
        {16, 17,
         [this] {
             // No food is left (none was laid out): the first ground step wins, as the energy
             // runs out.
             touch(engine::TouchPhase::Began, 512, 600);
             game->setCurrEnergy(0);
             touch(engine::TouchPhase::Ended, 512, 600);
         }},
        {17, 20,
         [this] {
             dismiss();
             dismissLater();
             tap(512, 300);  // a tap in the sky above the raven takes off
             ASSERT_EQ(data().gameState, GC::FLYING);
             holdAt(200, 360, 3000, 1200, [this] {
                 if (tut().getReachAreaBounds().x <= 175) game->setCurrEnergy(0);
             });
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("from bubble " + std::to_string(r.jump));
        startTutorial();
        // Standing on the ground, as after the landing step.
        game->ravenBody().setPosition({200, 640});
        game->setGroundHeight(GC::GROUND_LEVEL);
        game->ravenGraphic().setMode(GC::WALK);
        jumpTo(r.jump);
        game->setCurrEnergy(9000);
        log->clear();
        r.winAndLose();
        EXPECT_EQ(linesFrom("35"), (std::vector<std::string>{"35", "11 ID=" + std::to_string(r.next), "36",
                                                             "11 ID=" + std::to_string(r.next)}));
        EXPECT_EQ(tut().seqNo(), r.next);
        testing::TutorialFixture::expectNear(game->ravenBody().position(),
                                             {double(tut().ravenX()), double(tut().ravenY())});
        EXPECT_EQ(tut().ravenY(), 640);
        EXPECT_GE(game->currEnergy(), 0.8 * data().maxEnergy - 5);
        if (r.jump == 14) {
            // The failure, judged as the eating step's, laid out the food again and disabled
            // every input.
            EXPECT_TRUE(foodLeft());
            for (int i = 0; i < 6; ++i)
                EXPECT_FALSE(game->uiButton(i).touchable()) << i;
        }
        game->deactivate("Quit");
    }
}

TEST_F(TutorialLanding, TheWholeTutorialPlayedThrough) {
    startTutorial();
    const auto next = [this](std::uint32_t expected) {
        dismissLater();
        ASSERT_EQ(tut().seqNo(), expected);
    };
    dismiss();
    dismiss();
    dismiss();  // 3: take-off
    holdAt(200, 175, 3000);
    ASSERT_EQ(tut().seqNo(), 5u);
    next(6);
    next(7);  // level flight past the tree
    holdAt(200, 175, 5000);
    ASSERT_EQ(tut().seqNo(), 8u);
    next(9);
    next(10);  // a glide
    holdAt(200, 375, 5000);
    ASSERT_EQ(tut().seqNo(), 11u);
    next(12);
    next(13);  // landing
    landInTheTarget();
    ASSERT_EQ(tut().seqNo(), 14u);
    next(15);
    next(15);  // walk to the food: hold the right-hand ground button
    touch(engine::TouchPhase::Began, 950, 700);
    for (int i = 0; i < 3000 && data().gameState != GC::TUTORIAL; ++i)
        app->stepFrame();
    touch(engine::TouchPhase::Ended, 950, 700);
    ASSERT_EQ(tut().seqNo(), 16u);
    next(16);  // eat it: stand still on it
    for (int i = 0; i < 60 * 30 && data().gameState != GC::TUTORIAL; ++i)
        app->stepFrame();
    ASSERT_EQ(tut().seqNo(), 17u);
    EXPECT_FALSE(foodLeft());
    next(18);
    next(19);  // fly off the ground by tapping the sky
    tap(512, 300);
    holdAt(200, 360, 3000);
    ASSERT_EQ(tut().seqNo(), 20u);
    next(21);
    next(22);  // the headwind
    holdAt(200, 375, 5000);
    ASSERT_EQ(tut().seqNo(), 23u);
    next(24);
    next(25);  // the tailwind over the billboard
    holdAt(200, 175, 5000);
    ASSERT_EQ(tut().seqNo(), 26u);
    next(27);
    EXPECT_TRUE(data().isTutOn);
    dismissLater();
    EXPECT_FALSE(data().isTutOn);
    EXPECT_EQ(data().gameState, GC::FLYING);
    EXPECT_FALSE(sent(GC::EVENT_TUTORIAL_OBJECTIVE_FAILURE));
    // Objects come again once the tutorial is over.
    const auto before = game->space().bodies().size();
    std::size_t most = before;
    holdAt(200, 300, 6000, 1500, [&] { most = std::max(most, game->space().bodies().size()); });
    EXPECT_GT(most, before);
}

}  // namespace
}  // namespace nimbrel
