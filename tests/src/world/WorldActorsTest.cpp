// The world's actors on their own: billboard posters (their order, loading, and names that are
// refused), food (nest eggs, sparkle size, caught animals, mirroring), the mate's mating and
// flight, and the hit effect.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <thread>
#include <type_traits>

#include "src/objects/Food.h"
#include "src/objects/Hit.h"
#include "src/objects/Mate.h"
#include "src/objects/Obstacles.h"
#include "support/ShellFixture.h"
#include "world/WorldFixture.h"

namespace nimbrel {
namespace {

// Builds actors directly, without a running game, and hangs them in a container on the stage. A
// test can then drive them through the clock or through whole frames.
class WorldActors : public testing::ShellFixture {
  protected:
    std::shared_ptr<engine::DisplayObjectContainer> box;
    // The base class comes first because it provides the application that the stage and the data
    // belong to. The poster list and its counter are set for every test, since building a
    // billboard advances the counter.
    void SetUp() override {
        ShellFixture::SetUp();
        box = std::make_shared<engine::DisplayObjectContainer>();
        app->stage().addChild(box);
        data().billboardImages = testing::shippedPosters();
        data().billboardCount = 0;
    }
    // The actors let go of the application's clock before it goes.
    void TearDown() override {
        box.reset();
        ShellFixture::TearDown();
    }
    engine::AnimationClock& clock() { return app->animationClock(); }
    // Which constructor is used is settled at compile time. With a plain if both calls would have
    // to compile, and for a given actor one of them does not.
    template <class T, class... Args>
    std::shared_ptr<T> add(Args&&... args) {
        std::shared_ptr<T> actor;
        // Obstacles and mates read the game's state; food does not.
        if constexpr (std::is_constructible_v<T, Data&, engine::AnimationClock&, Args...>)
            actor = std::make_shared<T>(data(), clock(), std::forward<Args>(args)...);
        else
            actor = std::make_shared<T>(clock(), std::forward<Args>(args)...);
        box->addChild(actor);
        return actor;
    }
    std::shared_ptr<Obstacles> billboard(bool isTut = false) {
        return add<Obstacles>(0, 1, 0, false, "obstacle", isTut);
    }
    // Steps frames until the billboard's poster request has ended (a worker decodes it).
    void awaitPoster(const Obstacles& board) {
        // The loop is bounded so that a request that never ends leads to a failed check and not to
        // a hanging test. The short sleep gives the worker time to decode.
        for (int i = 0; i < 2000 && board.posterPending(); ++i) {
            app->stepFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        app->stepFrame();
    }
};

TEST_F(WorldActors, PostersComeRoundInFileOrderAndATutorialBillboardStillCounts) {
    ASSERT_EQ(data().billboardImages.size(), 21u);
    std::vector<std::string> names;
    // One more billboard than there are names. The name is picked by the counter modulo 21, so the
    // last one, with the counter at 21, comes back to index 0.
    for (int i = 0; i < 22; ++i)
        names.push_back(billboard()->addArtName());
    for (std::size_t i = 0; i < 21; ++i)
        EXPECT_EQ(names[i], data().billboardImages[i]) << i;
    EXPECT_EQ(names[21], data().billboardImages[0]);  // the 22nd wraps
    // The counter itself is not wrapped, only the index taken from it.
    EXPECT_EQ(data().billboardCount, 22);

    data().billboardCount = 0;                  // a new game
    add<Obstacles>(0, 1, 0, false, "landing");  // landing parts carry no poster
    EXPECT_EQ(data().billboardCount, 0);
    // The fixed poster replaces images[0] but uses up its turn, which is why the next ordinary
    // billboard shows images[1].
    EXPECT_EQ(billboard(true)->addArtName(), "billboad_poster12.png");
    EXPECT_EQ(data().billboardCount, 1);
    EXPECT_EQ(billboard()->addArtName(), data().billboardImages[1]);
}

TEST_F(WorldActors, APosterIsShownOverTheBillboardOnceItHasLoaded) {
    auto board = billboard();
    EXPECT_EQ(board->poster(), nullptr);  // read on a worker, never on the spot
    EXPECT_TRUE(board->posterPending());
    const double height = board->height();
    awaitPoster(*board);
    ASSERT_NE(board->poster(), nullptr);
    EXPECT_EQ(board->poster()->parent(), board.get());
    EXPECT_EQ(board->poster()->x(), 9);
    EXPECT_EQ(board->poster()->y(), 33);
    EXPECT_GT(board->poster()->texture().width(), 0);
    EXPECT_EQ(board->height(), height);  // it lies within the billboard art
}

TEST_F(WorldActors, APosterNameThatIsNotAPlainFileNameIsRefused) {
    // Parent folders, an absolute path, a subfolder and a backslash are all turned down. The last
    // name has no separator at all: two dots in a row are enough.
    const std::string refused[] = {
        "../Data.xml", "../../etc/hostname",   "/etc/hostname", "sub/billboad_poster1.png", "..\\Info.xml",
        "..",          "billboad..poster1.png"};
    for (const auto& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Obstacles::isPlainFileName(name));
        // With a single name and the counter at 0, the next billboard is bound to pick it.
        data().billboardImages = {name};
        data().billboardCount = 0;
        ::testing::internal::CaptureStderr();
        auto board = billboard();
        awaitPoster(*board);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(board->addArtName(), name);  // the record still names it
        EXPECT_EQ(data().billboardCount, 1);
        EXPECT_EQ(board->poster(), nullptr);
        EXPECT_FALSE(board->posterPending());
        EXPECT_NE(err.find("refused"), std::string::npos) << err;
        // Exactly one line for a billboard, though several frames may pass: the message is not
        // repeated on each of them.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_TRUE(Obstacles::isPlainFileName("billboad_poster14.png"));

    // A plain name of a file that is not there: no poster and one line saying so.
    data().billboardImages = {"no_such_poster.png"};
    ::testing::internal::CaptureStderr();
    auto board = billboard();
    awaitPoster(*board);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(board->poster(), nullptr);
    EXPECT_NE(err.find("no_such_poster.png"), std::string::npos) << err;
}

TEST_F(WorldActors, ANestLosesItsEggsAt59And29Percent) {
    engine::SeededRandom random(3);
    auto nest = std::make_shared<Food>(clock(), Food::NEST, 0, 1000, 5);
    nest->setRandom(&random);
    box->addChild(nest);
    ASSERT_EQ(nest->nestlings(), 3);
    // The full energy is 1000, so 590 is 59 percent and already costs an egg, while 600 does not.
    // The second goes at 290, and the last one stays even at 0.
    const std::pair<double, int> steps[] = {{600, 3}, {590, 2}, {300, 2}, {290, 1}, {100, 1}, {0, 1}};
    for (const auto& [energy, left] : steps) {
        nest->setEnergy(energy);
        EXPECT_EQ(nest->nestlings(), left) << energy;
    }
    // A nest's eggs and chicks are drawn above it.
    EXPECT_GT(nest->childIndex(nest->childAt(nest->numChildren() - 1)), nest->childIndex(nest->art()));
}

TEST_F(WorldActors, TheSparkleScalesWithTheEnergyLeft) {
    auto carrion = add<Food>(0, 0, 7000, 5);
    ASSERT_NE(carrion->sparkle(), nullptr);
    // The scale is the energy divided by 4000: 7000 gives 1.75, and half of it gives 0.875. It
    // does not depend on the energy the food started with.
    EXPECT_DOUBLE_EQ(carrion->sparkle()->scaleX(), 1.75);
    EXPECT_DOUBLE_EQ(carrion->sparkle()->scaleY(), 1.75);
    carrion->setEnergy(3500);
    EXPECT_DOUBLE_EQ(carrion->sparkle()->scaleX(), 0.875);
    EXPECT_DOUBLE_EQ(carrion->sparkle()->scaleY(), 0.875);
    // Centred on the art, 5 pixels low, and drawn beneath it.
    EXPECT_DOUBLE_EQ(carrion->sparkle()->x(), carrion->art()->texture().width() / 2);
    EXPECT_DOUBLE_EQ(carrion->sparkle()->y(), carrion->art()->texture().height() / 2 + 5);
    EXPECT_LT(carrion->childIndex(carrion->sparkle()), carrion->childIndex(carrion->art()));
}

TEST_F(WorldActors, ACaughtMouseOrFrogLiesUpsideDownAndStaysStillAfterAPause) {
    const std::pair<std::int32_t, double> rows[] = {{Food::MOUSE, 25}, {Food::FROG, 26}};
    for (const auto& [type, drop] : rows) {
        SCOPED_TRACE(type);
        auto animal = add<Food>(type, 0, 1000, 5, 2.0);
        auto* clip = animal->clip();
        ASSERT_NE(clip, nullptr);
        // Moves the clip off its first frame; otherwise finding it at frame 0 after the catch
        // would show nothing.
        clock().advanceTime(0.3);
        ASSERT_NE(clip->currentFrame(), 0);
        animal->stopFood();
        EXPECT_EQ(animal->movementSpeed(), 0);
        EXPECT_EQ(clip->scaleY(), -1);
        EXPECT_EQ(clip->currentFrame(), 0);
        // Flipping turns the clip over its top edge, so it would lie above its place. Moving it
        // down by its height brings it back, and the drop lowers it further: a clip 40 high with a
        // drop of 25 gets y 65 and covers 25 to 65.
        EXPECT_DOUBLE_EQ(clip->y(), clip->texture().height() + drop);
        EXPECT_FALSE(clock().contains(clip));
        // Removing and resuming is what a pause does to food. The sparkle must come back, but a
        // caught animal's clip must not, or it would start walking again.
        animal->remove(false);
        animal->resume();
        EXPECT_FALSE(clock().contains(clip));
        EXPECT_TRUE(clock().contains(animal->sparkle()));
        clock().advanceTime(1);
        EXPECT_EQ(clip->currentFrame(), 0);

        // One still walking goes back on the clock.
        auto walker = add<Food>(type, 0, 1000, 5, 2.0);
        walker->remove(false);
        EXPECT_FALSE(clock().contains(walker->clip()));
        walker->resume();
        EXPECT_TRUE(clock().contains(walker->clip()));
    }
}

TEST_F(WorldActors, FacingLeftMirrorsTheClipInPlace) {
    const std::pair<std::int32_t, double> rows[] = {{Food::MOUSE, 0}, {Food::FROG, 35}};
    for (const auto& [type, extra] : rows) {
        auto animal = add<Food>(type, 0, 1000, 5, 2.0);
        animal->setMovementDirection(-1);
        EXPECT_EQ(animal->art()->scaleX(), -1);
        // Mirroring turns the art over its left edge, so it is shifted right by its own width to
        // cover the same place. The frog needs 35 more.
        EXPECT_DOUBLE_EQ(animal->art()->x(), animal->art()->texture().width() + extra);
        // Standing still counts as facing right, and both the scale and the shift are undone.
        animal->setMovementDirection(0);
        EXPECT_EQ(animal->art()->scaleX(), 1);
        EXPECT_EQ(animal->art()->x(), 0);
    }
}

TEST_F(WorldActors, FoodLeavingTheDisplayListLeavesTheClock) {
    auto butterfly = add<Food>(6, 0, 500, 2, 1.0);
    auto* sparkle = butterfly->sparkle();
    auto* clip = butterfly->clip();
    ASSERT_TRUE(clock().contains(sparkle) && clock().contains(clip));
    // The test still holds the butterfly, so nothing is destroyed here: leaving the display list
    // is by itself enough to take both clips off the clock.
    box->removeChildren();
    EXPECT_FALSE(clock().contains(sparkle));
    EXPECT_FALSE(clock().contains(clip));
}

TEST_F(WorldActors, AMateHoldsStillWhileMatingAndFliesOffWithinItself) {
    data().timeForMate = 4;
    auto mate = add<Mate>(0);
    EXPECT_EQ(mate->mateTime(), 120);
    mate->setPosition(300, 200);
    auto* hop = mate->mateArt();
    auto* fly = mate->mateFlyArt();
    ASSERT_TRUE(hop && fly);
    EXPECT_TRUE(hop->visible() && hop->isPlaying());
    EXPECT_FALSE(fly->visible());
    // Lets the hop get going first, so that the frame 0 found later is the work of startMating.
    clock().advanceTime(0.2);
    mate->startMating();
    clock().advanceTime(1);
    EXPECT_EQ(hop->currentFrame(), 0);

    // The mate has two clips of which one shows at a time: the hop gives way to the flight.
    mate->stopMating();
    EXPECT_FALSE(hop->visible());
    EXPECT_TRUE(fly->visible() && fly->isPlaying());
    EXPECT_DOUBLE_EQ(fly->rotation(), -15 * std::numbers::pi / 180);
    clock().advanceTime(5);
    const double halfwayX = fly->x();
    EXPECT_GT(halfwayX, 0);
    EXPECT_LT(halfwayX, 450);
    // A pause holds the flight where it is.
    mate->remove();
    clock().advanceTime(3);
    EXPECT_EQ(fly->x(), halfwayX);
    mate->resume();
    // 5 and 5.5 seconds make 10.5 of flight, enough to finish it. The exact values show that it
    // stops at its end point and does not overshoot.
    clock().advanceTime(5.5);
    EXPECT_DOUBLE_EQ(fly->x(), 450);
    EXPECT_DOUBLE_EQ(fly->y(), -410);
    EXPECT_EQ(mate->x(), 300);  // the mate itself goes on with its body
    EXPECT_EQ(mate->y(), 200);
}

TEST_F(WorldActors, TheHitEffectScattersThreeImagesAndRenewsThem) {
    auto hit = std::make_shared<Hit>();
    box->addChild(hit);
    // Building the effect and adding it to the stage creates no images; the first frame does.
    EXPECT_EQ(hit->numChildren(), 0);
    app->stepFrame();
    ASSERT_EQ(hit->numChildren(), 3);
    EXPECT_EQ(hit->pictures(), (std::vector<int>{1, 1, 1}));
    app->stepFrame();
    EXPECT_EQ(hit->numChildren(), 3);  // only the first frame adds images
    std::set<int> pictures;
    // The pictures are drawn at random, and 60 draws make it all but certain that each of the
    // three turns up.
    for (int round = 0; round < 20; ++round) {
        // A reset gives the three existing images new places and pictures, so their number does
        // not grow from round to round.
        hit->reset();
        ASSERT_EQ(hit->numChildren(), 3);
        for (int i = 0; i < 3; ++i) {
            const auto* image = hit->childAt(i);
            EXPECT_GE(image->x(), -100);
            EXPECT_LT(image->x(), 100);
            EXPECT_GE(image->y(), -45);
            EXPECT_LT(image->y(), 45);
            pictures.insert(hit->pictures()[std::size_t(i)]);
        }
    }
    EXPECT_EQ(pictures, (std::set<int>{1, 2, 3}));
}

}  // namespace
}  // namespace nimbrel
