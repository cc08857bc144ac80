// The named body prototypes: lookup, anchors, graphics tied to bodies, and overlap answers on
// the real outlines.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <set>

#include "../../engine/physics/OverlapReference.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Quad.h"
#include "engine/physics/PhysicsSpace.h"
#include "src/Assets.h"
#include "src/PhysicsData.h"

namespace nimbrel {
namespace {

// Checks the named bodies against known coordinates, from the stored outline through the body made
// from it to the graphic placed by that body. The table behind PhysicsData is shared by the whole
// process, so it is cleared before and after each test, and nothing one test loads can reach the
// next. The tests call lookup or createBody with no load call first, so they also rely on the
// table filling itself on first use from the asset directory set here. The last two tests compare
// overlap queries with a reference and feed broken outline files to load.
class PhysicsDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Assets::setDirectory(NIMBREL_ASSET_DIR);
        PhysicsData::clear();
    }
    void TearDown() override { PhysicsData::clear(); }
};

// World-space bounds of every vertex of a body made at the origin, in art pixels: add the
// anchor back.
void artExtent(const std::string& name, double& x0, double& y0, double& x1, double& y1) {
    // Stored outlines are relative to the centroid, so the anchor from the same pair is needed to
    // get back to art pixels.
    const BodyPair& pair = PhysicsData::lookup(name);
    // The inverted infinities let the first point set all four bounds. A body without shapes would
    // leave them infinite.
    x0 = y0 = INFINITY, x1 = y1 = -INFINITY;
    for (const engine::Shape& s : pair.body->shapes()) {
        // For legs, x runs from -27 to 27 around the anchor 27, so the bounds come back as 0 and
        // 54.
        auto grow = [&](double x, double y) {
            x0 = std::min(x0, x + pair.anchor.x), x1 = std::max(x1, x + pair.anchor.x);
            y0 = std::min(y0, y + pair.anchor.y), y1 = std::max(y1, y + pair.anchor.y);
        };
        // Two opposite corners of the bounding square are enough for a circle. For carrion_2,
        // centred on its anchor, they give 57 and 46, each plus and minus the radius.
        if (const auto* c = std::get_if<engine::CircleShape>(&s)) {
            grow(c->centre.x - c->radius, c->centre.y - c->radius);
            grow(c->centre.x + c->radius, c->centre.y + c->radius);
        } else {
            // std::get throws if the shape is neither a circle nor a polygon, so a new kind of
            // shape would fail here instead of being left out of the bounds.
            for (const engine::Point& p : std::get<engine::PolygonShape>(s).vertices)
                grow(p.x, p.y);
        }
    }
}

// The name has to be resolved before the graphic is reset. In the other order a failed call would
// leave the caller's graphic moved to the origin.
TEST_F(PhysicsDataTest, AnUnknownNameIsAnErrorAndTouchesNothing) {
    auto graphic = std::make_shared<engine::Quad>(10, 10);
    graphic->setPosition(5, 7);
    // Near misses of real names: a missing suffix, a different case, a trailing space, nothing at
    // all, and a number past the last tree. Matching is therefore exact, with no trimming or case
    // folding.
    for (const std::string name : {"raven", "Legs", "legs ", "", "tree_04_branch"}) {
        try {
            PhysicsData::createBody(name, graphic);
            ADD_FAILURE() << "no error for '" << name << "'";
        } catch (const std::runtime_error& e) {
            // The whole message is compared, so rewording it in PhysicsData breaks this test.
            EXPECT_EQ(std::string(e.what()), "Error: Body with name '" + name + "' does not exist");
        }
    }
    EXPECT_EQ(graphic->x(), 5);
    EXPECT_EQ(graphic->y(), 7);
}

TEST_F(PhysicsDataTest, TheTableHoldsTheGamesBodiesWithTheirOutlines) {
    struct Row {
        const char* name;
        std::size_t pieces;
        // Bounds may lie slightly outside the art, as with -0.5 for tree_02_branch and -1 for
        // mousewalk01, so nothing may clamp outlines to the picture.
        double x0, y0, x1, y1;  // vertex extent in art pixels
    };
    // A circle counts by its bounding box here.
    const std::vector<Row> rows = {
        {"raven_fly_0001", 1, 105, 76, 182, 165},
        {"legs", 1, 0, 0, 54, 12},
        {"Cat", 1, 59, 40, 186, 105},
        {"raven_hop_v2_L_0001", 1, 96, 103, 118, 170},
        {"billboad_landing", 1, 2, 21, 247, 23},
        {"Thermal", 1, 61.5, 64.5, 330.5, 488},
        {"carrion_2", 1, 57 - 44.1021541423999, 46 - 44.1021541423999, 57 + 44.1021541423999,
         46 + 44.1021541423999},
        {"tree_01_branch", 5, 22, 6, 398, 149},
        {"tree_02_branch", 12, 1.5, -0.5, 397, 167.5},
        {"house_04_landing", 7, 4, 7, 444, 213},
        {"spider_vertica010002", 1, 14, 8, 41, 45},
        {"mousewalk01", 1, -1, 11, 102, 69},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The piece count is checked apart from the extent, because a lost inner piece of a
        // concave outline could leave the bounds unchanged.
        EXPECT_EQ(PhysicsData::lookup(r.name).body->shapes().size(), r.pieces);
        double x0, y0, x1, y1;
        artExtent(r.name, x0, y0, x1, y1);
        // The tolerance covers the rounding of taking the anchor away on loading and adding it
        // back in artExtent.
        EXPECT_NEAR(x0, r.x0, 1e-9);
        EXPECT_NEAR(y0, r.y0, 1e-9);
        EXPECT_NEAR(x1, r.x1, 1e-9);
        EXPECT_NEAR(y1, r.y1, 1e-9);
    }
    // Every name the spawner and the actors ask for.
    for (const char* name : {"garbage", "lizard walk02", "FrogWalk_v1_R_0001", "ButterflyFlap_v1_R_001",
                             "DragonflyFlap_v1_R_001", "spider_horizontal010001", "ButterflyFlap_v2_R_001",
                             "billboad_obstacle1", "carrion_1"}) {
        // Only the presence of these names is checked here, not their outlines.
        EXPECT_NO_THROW(PhysicsData::lookup(name)) << name;
    }
    // The single leading zero in the name holds only while the numbers have one digit.
    for (int v = 1; v <= 8; ++v)
        EXPECT_NO_THROW(PhysicsData::lookup("bush_0" + std::to_string(v)));
    for (int v = 1; v <= 3; ++v) {
        EXPECT_NO_THROW(PhysicsData::lookup("garbage_0" + std::to_string(v)));
        EXPECT_NO_THROW(PhysicsData::lookup("tree_0" + std::to_string(v)));
        EXPECT_NO_THROW(PhysicsData::lookup("tree_0" + std::to_string(v) + "_branch"));
    }
    for (int v = 1; v <= 5; ++v) {
        EXPECT_NO_THROW(PhysicsData::lookup("house_0" + std::to_string(v)));
        EXPECT_NO_THROW(PhysicsData::lookup("house_0" + std::to_string(v) + "_landing"));
    }
}

TEST_F(PhysicsDataTest, PrototypesAreCentredOnTheirCentroid) {
    // These two can be worked out by hand: the middle of a 54 x 12 box is (27, 6), and a circle's
    // centroid is its own centre.
    EXPECT_EQ(PhysicsData::lookup("legs").anchor, (engine::Point{27, 6}));
    EXPECT_EQ(PhysicsData::lookup("carrion_2").anchor, (engine::Point{57, 46}));
    for (const char* name : {"legs", "Thermal", "tree_02_branch", "carrion_2"}) {
        const BodyPair& pair = PhysicsData::lookup(name);
        // The centroid is computed afresh from the stored shapes, so an anchor that disagrees with
        // the shift really applied to the vertices shows up as a non-zero result.
        const engine::Point c = engine::centroidOf(pair.body->shapes());
        EXPECT_NEAR(c.x, 0, 1e-9) << name;
        EXPECT_NEAR(c.y, 0, 1e-9) << name;
        EXPECT_EQ(pair.body->position(), (engine::Point{0, 0})) << name;
    }
}

// A body's position is where its centroid lies, not its top left corner. With the body at (165,
// 396) and the anchor (27, 6), the art's corner lands on (138, 390).
TEST_F(PhysicsDataTest, ALegsBodyCarriesItsArtTopLeftAtMinusTheAnchor) {
    auto legs = std::make_shared<engine::Quad>(54, 12);
    auto body = PhysicsData::createBody("legs", legs);
    body->setPosition({165, 396});
    PhysicsData::graphicsUpdate(*body);
    EXPECT_DOUBLE_EQ(legs->x(), 165 - 27);
    EXPECT_DOUBLE_EQ(legs->y(), 396 - 6);
    EXPECT_DOUBLE_EQ(legs->rotation(), 0);
}

TEST_F(PhysicsDataTest, AGraphicIsResetBeforeItsOffsetIsTaken) {
    auto graphic = std::make_shared<engine::Quad>(54, 12);
    // A placement left over from earlier use. If the offset were measured with it still in force,
    // the shift and the turn would end up in the offset for good.
    graphic->setPosition(300, -40);
    graphic->setRotation(1.2);
    auto body = PhysicsData::createBody("legs", graphic);
    EXPECT_EQ(graphic->x(), 0);
    EXPECT_EQ(graphic->y(), 0);
    EXPECT_EQ(graphic->rotation(), 0);
    const BodyUserData* data = PhysicsData::userData(*body);
    // Stops the test here, since the next lines read through the pointer.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->graphic, graphic);
    EXPECT_EQ(data->graphicOffset, (engine::Point{-27, -6}));

    // Art that does not start at the graphic's origin moves the offset with it.
    auto container = std::make_shared<engine::DisplayObjectContainer>();
    auto art = std::make_shared<engine::Quad>(20, 20);
    // The picture's corner is now at (10, 4) inside its container, so the offset is (10 - 27, 4 -
    // 6) = (-17, -2) and the picture still covers the outline.
    art->setPosition(10, 4);
    container->addChild(art);
    auto other = PhysicsData::createBody("legs", container);
    EXPECT_EQ(PhysicsData::userData(*other)->graphicOffset, (engine::Point{10 - 27, 4 - 6}));

    // Without a graphic there is no user data, and the placement is the body's own.
    auto bare = PhysicsData::createBody("legs");
    EXPECT_EQ(PhysicsData::userData(*bare), nullptr);
    bare->setPosition({3, 4});
    // With no offset to apply, the body's position comes back unchanged.
    const GraphicPlacement g = PhysicsData::graphicsPosition(*bare);
    EXPECT_EQ(g.x, 3);
    EXPECT_EQ(g.y, 4);
}

TEST_F(PhysicsDataTest, TheGraphicFollowsTheBodyThroughATurn) {
    auto graphic = std::make_shared<engine::Quad>(54, 12);
    auto body = PhysicsData::createBody("legs", graphic);
    body->setPosition({100, 200});
    body->setAngle(std::numbers::pi / 2);
    // Called after both position and angle are set, because the offset has to be turned by the
    // body's angle before it is added to the position: (100 + 6, 200 - 27).
    PhysicsData::graphicsUpdate(*body);
    // The offset (−27, −6) turned a quarter clockwise is (6, −27).
    EXPECT_NEAR(graphic->x(), 106, 1e-9);
    // Compared with a tolerance, since the cosine of a rounded quarter turn is not exactly zero.
    EXPECT_NEAR(graphic->y(), 173, 1e-9);
    EXPECT_NEAR(graphic->rotation(), std::numbers::pi / 2, 1e-12);
}

TEST_F(PhysicsDataTest, BodiesOfOneNameAreIndependent) {
    auto a = PhysicsData::createBody("raven_fly_0001", std::make_shared<engine::Quad>(10, 10));
    auto b = PhysicsData::createBody("raven_fly_0001", std::make_shared<engine::Quad>(10, 10));
    // Held as a copy, so a change leaking into the prototype would show against it.
    const auto prototypeShapes = PhysicsData::lookup("raven_fly_0001").body->shapes();
    a->setPosition({500, 500});
    a->setAngle(0.7);
    // Mirroring alters the shapes themselves, not just the placement, so it is the step that would
    // expose outlines shared between bodies.
    a->mirrorX();
    EXPECT_EQ(b->position(), (engine::Point{0, 0}));
    EXPECT_EQ(b->angle(), 0);
    EXPECT_EQ(b->shapes(), prototypeShapes);
    EXPECT_EQ(PhysicsData::lookup("raven_fly_0001").body->shapes(), prototypeShapes);
    // Proves that the mirroring took effect. Without it, the equalities above could hold because
    // nothing had changed.
    EXPECT_NE(a->shapes(), prototypeShapes);
    EXPECT_NE(PhysicsData::userData(*a)->graphic, PhysicsData::userData(*b)->graphic);
    // A body made after the changes must start clean too, not only one that already existed.
    auto c = PhysicsData::createBody("raven_fly_0001");
    EXPECT_EQ(c->shapes(), prototypeShapes);
    EXPECT_EQ(c->position(), (engine::Point{0, 0}));
}

TEST_F(PhysicsDataTest, OverlapsOfTheRealOutlinesAgreeWithTheReference) {
    // A landscape of actors placed as the game places them, and the raven and its legs moved
    // through it on a grid (some placements turned, some mirrored), queried outside the space.
    engine::PhysicsSpace space;
    struct Placed {
        const char* name;
        engine::Point at;
    };
    const std::vector<Placed> scene = {
        {"tree_01", {300, 500}},           {"tree_01_branch", {300, 380}},
        {"house_02", {700, 470}},          {"house_02_landing", {700, 330}},
        {"carrion_2", {120, 600}},         {"bush_03", {950, 560}},
        {"Thermal", {520, 300}},           {"Cat", {430, 610}},
        {"billboad_landing", {1100, 300}}, {"billboad_obstacle1", {1100, 480}},
    };
    std::vector<std::shared_ptr<engine::PhysicsBody>> bodies;
    for (const Placed& p : scene) {
        bodies.push_back(PhysicsData::createBody(p.name));
        bodies.back()->setPosition(p.at);
        // Each body is placed before it joins the space and stays put from then on; only the
        // probes move.
        space.add(bodies.back());
    }
    auto raven = PhysicsData::createBody("raven_fly_0001");
    auto legs = PhysicsData::createBody("legs");
    int compared = 0, hits = 0;
    // 55 steps across and 28 down give 1540 placements, or 3080 probes with the raven and the
    // legs.
    for (double x = 0; x <= 1250; x += 23) {
        for (double y = 150; y <= 680; y += 19) {
            // Turning and mirroring follow from the grid point, so every run repeats the same mix.
            // At (23, 169) k is 192, a multiple of 3 but not of 7: turned, not mirrored. At (0,
            // 245) it is the other way round.
            const int k = static_cast<int>(x + y);
            raven->setPosition({x, y});
            raven->setAngle(k % 3 == 0 ? -0.5 : 0.0);
            if (k % 7 == 0) raven->mirrorX();
            legs->setPosition({x - 15, y + 36});
            for (const auto* probe : {raven.get(), legs.get()}) {
                std::set<const engine::PhysicsBody*> expected, got;
                bool nearTouch = false;
                for (const auto& b : bodies) {
                    // So close to touching, rounding alone may decide the answer. One such body
                    // drops the whole comparison for this probe, not just that pair.
                    if (engine::testing::clearance(*probe, *b) < 0.05) nearTouch = true;
                    if (engine::testing::bodiesOverlap(*probe, *b)) expected.insert(b.get());
                }
                // Leaves only the probe loop, so the mirroring below is still undone.
                if (nearTouch) continue;
                for (const auto& b : space.overlapping(*probe))
                    got.insert(b.get());
                ++compared;
                // Counts overlapping pairs, so one probe can add several.
                hits += static_cast<int>(expected.size());
                EXPECT_EQ(got, expected) << "at " << x << ", " << y;
            }
            // Undoes the mirroring above under the same condition. Otherwise the raven would carry
            // it into the following placements.
            if (k % 7 == 0) raven->mirrorX();
        }
    }
    // These two floors keep the test from passing on nothing, should the near-touch rule skip too
    // much or the scene drift out of the raven's path.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(hits, 200);
}

TEST_F(PhysicsDataTest, AMalformedOutlineFileIsRejectedWithItsReason) {
    // The process id keeps test processes running at the same time out of each other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("nimbrel-bodies-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Each text is paired with a fragment of the message it must cause. The duplicate case uses
    // two bodies that are valid alone, so only the repeated name can be at fault.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<bodies><body name='a'><polygon>0,0 1,0</polygon></body></bodies>", "at least 3 vertices"},
        {"<bodies><body name='a'><polygon>0,0 1,x 0,1</polygon></body></bodies>", "not a number"},
        {"<bodies><body name='a'><polygon>0,0 10 0,1</polygon></body></bodies>", "not x,y"},
        {"<bodies><body name='a'><circle x='1' y='1' radius='0'/></body></bodies>", "positive radius"},
        {"<bodies><body name='a'></body></bodies>", "no pieces"},
        {"<bodies><body><polygon>0,0 1,0 0,1</polygon></body></bodies>", "without a name"},
        {"<bodies><body name='a'><polygon>0,0 1,0 0,1</polygon></body>"
         "<body name='a'><polygon>0,0 1,0 0,1</polygon></body></bodies>",
         "twice"},
        {"<shapes/>", "root element"},
        {"<bodies><body name='a'>", "cannot read"},
    };
    for (const auto& [text, reason] : cases) {
        const auto file = dir / "Bodies.xml";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // load opens the file.
        std::ofstream(file) << text;
        try {
            PhysicsData::load(file);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
            // The message must also name the file, as the reason alone would not tell which one to
            // mend.
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nimbrel
