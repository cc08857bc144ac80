// Off-screen renders of a game in flight over each of the five sceneries, written to
// renders/in-play-<n>.png in the test's working folder (the build tree) for a look by eye: a
// house with its thermal, a bush with its cat and a billboard with its mate, spawned at the
// spawn point with the spawner's hold-back and scrolled in by the running game.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "src/objects/BgLayer.h"
#include "src/objects/Cat.h"
#include "src/objects/Mate.h"
#include "src/objects/Obstacles.h"
#include "src/objects/Soaring.h"
#include "support/ScreenChecks.h"
#include "support/StageRenders.h"
#include "world/WorldFixture.h"

namespace nimbrel::testing {
namespace {

constexpr int kStageW = 1024, kStageH = 768;
constexpr double kSpawnX = 1668;
constexpr double kRavenY = 160;  // above every obstacle, out of reach of the cat's pounce
enum { BILLBOARD = 0, BUSH = 1, HOUSE = 3 };

class InPlayRenders : public WorldFixture {
  protected:
    StageRenders renders;
    std::int32_t holdBack = 0;

    void SetUp() override {
        WorldFixture::SetUp();
        // What the spawner holds new objects back by; then no gap ever ends by itself, so only
        // the objects a case spawns come.
        holdBack = engine::toInt32(data().minEndDistance);
        data().minDistance = data().minEndDistance = data().maxDistance = data().maxEndDistance = 1e9;
        data().mateSpawn = data().mateEndSpawn = data().catSpawn = data().catEndSpawn = 100;
        data().soaringRate = 100;
    }
    // The raven in level flight at the scrolling edge, the ground moving 10 points a unit.
    void keepFlying() {
        game->setCurrEnergy(data().maxEnergy);
        game->ravenBody().setPosition({200, kRavenY});
        game->setSpeedY(0);
        game->scoreLayer().setSpeed(10000);
    }
    void fly() {
        keepFlying();
        app->stepFrame();
        ASSERT_EQ(data().gameState, GC::FLYING);
    }
    // Runs the background alone until the scenery has wrapped twice to `kind` (both panoramas
    // show it) and its transition patch has gone by.
    void showScenery(int kind) {
        data().layerChangeProb = 100;
        std::vector<std::string> weights(5, "0");
        weights[std::size_t(kind)] = "100";
        data().layer3Weights = weights;
        auto& bg = game->bg();
        const double speed = bg.speed();
        bg.setSpeed(100);
        int wraps = 0;
        for (int i = 0; i < 10000 && (wraps < 2 || !bg.patches().empty()); ++i) {
            const double before = bg.bgLayer3().x();
            bg.frame(33.32);
            if (bg.bgLayer3().x() == 0 && before != 0) ++wraps;
        }
        bg.setSpeed(speed);
        ASSERT_EQ(wraps, 2) << "the scenery never wrapped";
        ASSERT_EQ(bg.currentScenery(), kind);
    }
    // Flies until the newest obstacle part of `type` has scrolled to x or beyond, counting the
    // hold-back it still waits as distance to go.
    void flyUntil(int type, double x) {
        for (int i = 0; i < 5000; ++i) {
            const auto all = actors<Obstacles>();
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                if (it->graphic->type() == type && !it->graphic->isLanding()) {
                    if (it->body->position().x + it->graphic->distance() <= x) return;
                    break;
                }
            fly();
            if (::testing::Test::HasFatalFailure()) return;
        }
        FAIL() << "obstacle type " << type << " never reached x " << x;
    }
    engine::Bitmap render(const std::string& name = "") { return renders.render(app->stage(), name); }
    static int differing(const engine::Bitmap& a, const engine::Bitmap& b, const engine::Rect& r) {
        return StageRenders::differingPixels(a, b, r);
    }
    // The stage bounds of a companion's shown clips (its hidden ones count in its bounds too).
    static engine::Rect shownBounds(const engine::DisplayObjectContainer& c) {
        engine::Rect r{};
        bool any = false;
        for (int i = 0; i < c.numChildren(); ++i)
            if (const auto* child = c.childAt(i); child->visible()) {
                const auto b = child->bounds(nullptr);
                r = any ? r.united(b) : b;
                any = true;
            }
        return r;
    }
    // The lowest stage row inside r where two renders differ clearly (−1: none).
    static int lowestDifference(const engine::Bitmap& a, const engine::Bitmap& b, const engine::Rect& r) {
        const int top = std::max(0, int(r.y));
        for (int y = std::min(kStageH, int(r.y + r.height)) - 1; y >= top; --y)
            if (differing(a, b, {r.x, double(y), r.width, 1}) > 0) return y;
        return -1;
    }
    static double area(const engine::Rect& r) { return r.width * r.height; }
    static bool onStage(const engine::Rect& r) {
        return r.x >= 0 && r.x + r.width <= kStageW && r.y >= 0 && r.y + r.height <= kStageH;
    }
    template <class T>
    T* only() const {
        const auto all = actors<T>();
        return all.size() == 1 ? all.front().graphic : nullptr;
    }
    Obstacles* obstaclePart(int type) const {
        for (const auto& a : actors<Obstacles>())
            if (a.graphic->type() == type && !a.graphic->isLanding()) return a.graphic;
        return nullptr;
    }
};

TEST_F(InPlayRenders, EachSceneryInFlightShowsAThermalACatAndAMateOnTheirObjects) {
    const engine::Rect sceneryBand{0, 200, kStageW, 450};  // the painting, below the open sky
    std::vector<engine::Bitmap> landscapes;
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE("scenery " + std::to_string(kind));
        start();
        takeOff();
        ASSERT_NO_FATAL_FAILURE(showScenery(kind));
        // Spawned one after another as the ground scrolls, so that they end up side by side at
        // these x: the billboard with its mate, the house with its thermal 260 points ahead, and
        // the bush in front of the house, its cat walking ahead of it toward the raven.
        constexpr double boardX = 270, houseX = 700, bushX = 800;
        const double spawned = kSpawnX + holdBack;  // x plus hold-back of a new object
        game->spawnObstacle(BILLBOARD, holdBack);
        ASSERT_NO_FATAL_FAILURE(flyUntil(BILLBOARD, spawned - (houseX - boardX)));
        game->spawnObstacle(HOUSE, holdBack);
        ASSERT_NO_FATAL_FAILURE(flyUntil(HOUSE, spawned - (bushX - houseX)));
        game->spawnObstacle(BUSH, holdBack);
        ASSERT_NO_FATAL_FAILURE(flyUntil(BUSH, bushX));
        ASSERT_EQ(game->bg().currentScenery(), kind);

        auto* thermal = only<Soaring>();
        auto* cat = only<Cat>();
        auto* mate = only<Mate>();
        auto* house = obstaclePart(HOUSE);
        auto* bush = obstaclePart(BUSH);
        auto* board = obstaclePart(BILLBOARD);
        ASSERT_TRUE(thermal && cat && mate && house && bush && board)
            << actors<Soaring>().size() << " thermals, " << actors<Cat>().size() << " cats, "
            << actors<Mate>().size() << " mates, house " << bool(house) << ", bush " << bool(bush)
            << ", billboard " << bool(board);

        const auto shot = render("in-play-" + std::to_string(kind) + ".png");
        for (engine::DisplayObject* g : std::array<engine::DisplayObject*, 3>{thermal, cat, mate})
            g->setVisible(false);
        const auto bare = render();
        for (engine::DisplayObject* g : std::array<engine::DisplayObject*, 3>{thermal, cat, mate})
            g->setVisible(true);

        struct Probe {
            const char* what;
            engine::DisplayObjectContainer* graphic;
            double minCover;  // share of its box its art visibly covers
        };
        for (const Probe& p :
             {Probe{"thermal", thermal, 0.05}, Probe{"cat", cat, 0.1}, Probe{"mate", mate, 0.1}}) {
            const auto box = shownBounds(*p.graphic);
            EXPECT_TRUE(onStage(box))
                << p.what << " at " << box.x << "," << box.y << " " << box.width << "x" << box.height;
            EXPECT_GT(differing(bare, shot, box), area(box) * p.minCover) << p.what;
        }
        // Whole, and standing on the ground: their foot in the grass, which hides their base.
        for (auto* o : {house, bush, board}) {
            const auto box = o->bounds(nullptr);
            EXPECT_TRUE(onStage(box)) << "obstacle type " << o->type() << " at " << box.x << "," << box.y
                                      << " " << box.width << "x" << box.height;
            EXPECT_GT(box.y + box.height, 660) << "obstacle type " << o->type();
            EXPECT_LT(box.y + box.height, 720) << "obstacle type " << o->type();
        }

        const auto houseBox = house->bounds(nullptr), thermalBox = shownBounds(*thermal);
        const auto boardBox = board->bounds(nullptr), mateBox = shownBounds(*mate);
        const auto catBox = shownBounds(*cat);
        // The mate stands on the billboard's top edge, within its width.
        const int mateFeet = lowestDifference(bare, shot, mateBox),
                  catPaws = lowestDifference(bare, shot, catBox);
        // Its feet (and the tail hanging over the front) reach past the lamps onto the frame, not
        // far down the poster; its head is above the board.
        EXPECT_GT(mateFeet, boardBox.y + 10);
        EXPECT_LT(mateFeet, boardBox.y + 100);
        EXPECT_LT(mateBox.y, boardBox.y);
        EXPECT_GE(mateBox.x, boardBox.x);
        EXPECT_LE(mateBox.x + mateBox.width, boardBox.x + boardBox.width);
        // The thermal rises from the ground up past the roof, ahead of the house and drawn in
        // front of it.
        EXPECT_LT(thermalBox.x, houseBox.x);
        EXPECT_GT(thermalBox.x + thermalBox.width, houseBox.x);
        EXPECT_LT(thermalBox.y, houseBox.y);
        EXPECT_GT(lowestDifference(bare, shot, thermalBox), 640);
        EXPECT_GT(game->objectContainer().childIndex(thermal),
                  game->objectContainer().childIndex(&game->obstacleContainer()));
        // The cat's paws are on the ground band.
        EXPECT_GT(catPaws, 640);
        EXPECT_LT(catPaws, 700);

        // The HUD's texts read over every scenery, through the plate's translucency.
        {
            ScreenChecks checks(renders, app->stage());
            auto& hud = game->scoreLayer();
            for (engine::TextField* t : {&hud.scoreText(), &hud.energyText(), &hud.windText()}) {
                const double c = checks.textContrast(*t);
                EXPECT_GE(c, requiredContrast(*t)) << "\"" << t->text() << "\" reads at " << c << ":1";
            }
        }

        // The landscape alone, every actor hidden, for the comparison of the sceneries.
        game->objectContainer().setVisible(false);
        landscapes.push_back(render());
        game->objectContainer().setVisible(true);
    }
    ASSERT_EQ(landscapes.size(), 5u);
    for (std::size_t a = 0; a < landscapes.size(); ++a)
        for (std::size_t b = a + 1; b < landscapes.size(); ++b)
            EXPECT_GT(differing(landscapes[a], landscapes[b], sceneryBand), area(sceneryBand) / 4)
                << "sceneries " << a << " and " << b << " look alike";
}

}  // namespace
}  // namespace nimbrel::testing
