// Mating with a mate on a billboard: it starts when the raven comes to rest against the mate with
// no touch held, lasts timeForMate × 30 frames in all, resumes from the time left after an
// interruption, and a completed mate cannot be mated again.

#include <gtest/gtest.h>

#include "collide/CollideFixture.h"

namespace nimbrel {
namespace {

using GC = GameConstants;

class MatingOnABillboard : public testing::CollideFixture {
  protected:
    std::shared_ptr<engine::PhysicsBody> mateBody;
    std::shared_ptr<Mate> mateArt;

    // The mate lets go of the animation clock, which goes with the application.
    void TearDown() override {
        mateArt.reset();
        mateBody.reset();
        CollideFixture::TearDown();
    }

    // A billboard top at x 150 with a mate standing on it; the raven lands beside the mate.
    void landBesideMate(double timeForMate) {
        fly();
        data().timeForMate = timeForMate;
        data().mateEnergy = 1500;
        mateBody = mate(150, 340, 6);
        mateArt = graphic<Mate>(*mateBody);
        landOnBillboard(140, 150);
    }
    // Frames until the mating completes (or `limit`).
    int framesToSuccess(int limit) {
        for (int n = 1; n <= limit; ++n) {
            log->clear();
            app->stepFrame();
            if (sent(GC::EVENT_MATE_END)) return n;
        }
        return -1;
    }
};

TEST_F(MatingOnABillboard, StartsAtRestBesideTheMateAndLastsTimeForMateTimes30Frames) {
    landBesideMate(2);
    // The landing frame (still a flight step) starts the mating; the ground steps count it.
    ASSERT_TRUE(game->isMating());
    EXPECT_EQ(game->curMate(), mateBody);
    EXPECT_DOUBLE_EQ(game->ravenBody().position().x, 152);
    EXPECT_DOUBLE_EQ(game->ravenBody().position().y, 320);
    EXPECT_EQ(game->groundHeight(), 320);
    const auto* startRecord = lastRecord(GC::EVENT_MATE_START);
    ASSERT_NE(startRecord, nullptr);
    EXPECT_EQ((*startRecord)["State"], "Land_Mating");
    EXPECT_EQ((*startRecord)["Speed"], 0);
    EXPECT_EQ((*startRecord)["Angle"], 0);
    EXPECT_EQ((*startRecord)["ContactActorID"], "Billboard");
    EXPECT_EQ(mateArt->mateTime(), 60);

    const auto energy = game->currEnergy();
    app->stepFrame();
    EXPECT_EQ(mateArt->mateTime(), 59);
    EXPECT_EQ(game->ravenGraphic().mode(), GC::MATE);
    // 59 more counting frames, then the completing one.
    EXPECT_EQ(framesToSuccess(100), 60);
    EXPECT_EQ(mateArt->mateTime(), 0);
    EXPECT_FALSE(game->isMating());
    EXPECT_EQ(game->scoreLayer().multiplier(), 2);
    ASSERT_EQ(log->lines.size(), 2u);
    const auto& end = log->records[0];
    EXPECT_EQ(log->events[0], GC::EVENT_MATE_END);
    EXPECT_EQ(end["State"], "Land_Mating");
    EXPECT_EQ(end["Mate"], 1) << "the raised multiplier";
    // 1500 / 60 per unit of frame factor, each frame's cost losing its fraction.
    EXPECT_NEAR(energy - game->currEnergy(), 60 * 1500.0 / 60 * game->frameFactor(), 60);
    EXPECT_EQ(end["Data"], "EnergyCost=" +
                               std::to_string(static_cast<int>(
                                   std::ceil(double(game->energyChange()) / data().maxEnergy * 100))) +
                               "|Success=1");
    EXPECT_EQ(log->lines[1], std::to_string(GC::EVENT_OBJECT_DEPART) + " ActorID=Mate|InstanceID=6");
    EXPECT_EQ(game->ravenGraphic().angle(), 0) << "the raven left its mating pose";
}

TEST_F(MatingOnABillboard, AnInterruptedMateResumesWithTheTimeLeftACompletedOneIsNotMatedAgain) {
    landBesideMate(3);
    ASSERT_TRUE(game->isMating());
    app->runFrames(9);
    // A held flight control: no new mating may start while it is held.
    touch(engine::TouchPhase::Began, 950, 300);
    EXPECT_FALSE(game->canMate());
    app->runFrames(63);  // longer than a second: its release does not take off
    const auto left = mateArt->mateTime();
    ASSERT_GT(left, 0);
    log->clear();
    touch(engine::TouchPhase::Ended, 950, 300);
    ASSERT_EQ(data().gameState, GC::GROUND);
    // The release ends the mating without success and, at rest against the mate, it resumes.
    ASSERT_GE(log->lines.size(), 2u);
    EXPECT_EQ(log->events[0], GC::EVENT_MATE_END);
    const std::string ended = log->records[0]["Data"];
    EXPECT_TRUE(ended.ends_with("|Success=0")) << ended;
    EXPECT_EQ(count(GC::EVENT_MATE_START), 1);
    EXPECT_TRUE(game->isMating());
    EXPECT_EQ(mateArt->mateTime(), left - 1) << "the time left, not a fresh countdown";

    EXPECT_EQ(framesToSuccess(200), left);
    EXPECT_EQ(game->scoreLayer().multiplier(), 2);
    // Done: the mate cannot be mated again.
    log->clear();
    app->runFrames(30);
    EXPECT_FALSE(game->isMating());
    EXPECT_FALSE(sent(GC::EVENT_MATE_START));
    EXPECT_EQ(game->scoreLayer().multiplier(), 2);
}

TEST_F(MatingOnABillboard, NotWhileATouchIsHeldNorWhileMoving) {
    struct Row {
        const char* what;
        bool hold;
        double speed;
    };
    for (const Row& r : std::vector<Row>{{"touch held", true, 0}, {"moving", false, 500}}) {
        SCOPED_TRACE(r.what);
        fly();
        data().timeForMate = 2;
        // The raven stands on the billboard first, then the mate comes within reach.
        landOnBillboard(140, 150);
        if (r.hold) touch(engine::TouchPhase::Began, 950, 300);
        game->scoreLayer().setSpeed(r.speed);
        auto m = mate(150, 340);
        app->stepFrame();
        EXPECT_FALSE(game->isMating());
        EXPECT_FALSE(sent(GC::EVENT_MATE_START));
        EXPECT_EQ(graphic<Mate>(*m)->mateTime(), 60);
    }
}

TEST_F(MatingOnABillboard, ExhaustedEnergyEndsTheMatingAndTheMateKeepsItsTime) {
    landBesideMate(2);
    app->runFrames(10);
    const auto left = mateArt->mateTime();
    game->setCurrEnergy(0);
    log->clear();
    app->stepFrame();
    EXPECT_EQ(data().gameState, GC::OVER);
    EXPECT_FALSE(game->isMating());
    EXPECT_TRUE(sent(GC::EVENT_MATE_END));
    EXPECT_EQ(mateArt->mateTime(), left - 1);
    EXPECT_EQ(game->ravenGraphic().angle(), 0) << "the raven left its mating pose";
    app->runFrames(5);
    EXPECT_EQ(mateArt->mateTime(), left - 1);
}

}  // namespace
}  // namespace nimbrel
