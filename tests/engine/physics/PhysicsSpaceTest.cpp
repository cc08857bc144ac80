// Code-placed bodies and the overlap query, checked against an independent computation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <stdexcept>

#include "OverlapReference.h"
#include "engine/physics/PhysicsSpace.h"

namespace engine {
namespace {

// The corners are listed in order round the rectangle, because the reference pairs each vertex
// with the next one to get the edges.
PolygonShape box(double x0, double y0, double x1, double y1) {
    return PolygonShape{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// The pieces are in local coordinates and the angle turns them about the local origin, not about
// their middle: box(0, 0, 50, 2) turned by pi reaches to the left of its position.
std::shared_ptr<PhysicsBody> bodyAt(std::vector<Shape> shapes, Point at, double angle = 0) {
    auto b = PhysicsBody::create(std::move(shapes));
    b->setPosition(at);
    b->setAngle(angle);
    return b;
}

// A set of addresses drops order and repeats, so it suits comparisons with the reference only; the
// test of list order compares the returned vector itself.
std::set<const PhysicsBody*> answer(const PhysicsSpace& space, const PhysicsBody& query) {
    std::set<const PhysicsBody*> out;
    for (const auto& b : space.overlapping(query))
        out.insert(b.get());
    return out;
}

// The two-piece case shows the weighting: area 1 centred at x 0.5 and area 2 centred at x 3 give
// (0.5 + 6) / 3 = 6.5 / 3, where a plain average of the centres would give 1.75. The reversed
// rectangle shows that winding does not matter, and an empty list must give the origin.
TEST(ShapeCentroid, IsTheAreaWeightedCentreOfThePieces) {
    struct Case {
        const char* what;
        std::vector<Shape> shapes;
        Point expected;
    };
    const std::vector<Case> cases = {
        {"rectangle", {box(0, 0, 54, 12)}, {27, 6}},
        {"rectangle wound the other way", {PolygonShape{{{54, 0}, {0, 0}, {0, 12}, {54, 12}}}}, {27, 6}},
        {"triangle", {PolygonShape{{{0, 0}, {6, 0}, {0, 3}}}}, {2, 1}},
        {"two pieces weigh by area", {box(0, 0, 1, 1), box(2, 0, 4, 1)}, {6.5 / 3, 0.5}},
        {"lone circle", {CircleShape{{57, 46}, 44.1}}, {57, 46}},
        {"no pieces", {}, {0, 0}},
    };
    for (const Case& c : cases) {
        const Point p = centroidOf(c.shapes);
        EXPECT_NEAR(p.x, c.expected.x, 1e-9) << c.what;
        EXPECT_NEAR(p.y, c.expected.y, 1e-9) << c.what;
    }
}

TEST(PhysicsBody, RejectsPiecesThatAreNoShape) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One rule is broken per entry: too few vertices, a vertex that is NaN or infinite, a radius
    // of zero or below, and a centre that is NaN.
    const std::vector<std::vector<Shape>> bad = {
        {PolygonShape{{{0, 0}, {1, 1}}}},
        {PolygonShape{{{0, 0}, {1, nan}, {0, 1}}}},
        {PolygonShape{{{0, 0}, {INFINITY, 0}, {0, 1}}}},
        {CircleShape{{0, 0}, 0}},
        {CircleShape{{0, 0}, -3}},
        {CircleShape{{nan, 0}, 3}},
    };
    for (const auto& shapes : bad)
        EXPECT_THROW(PhysicsBody::create(shapes), std::invalid_argument);
}

TEST(PhysicsBody, PlacesLocalPointsByPositionAndAngle) {
    auto b = bodyAt({box(-1, -1, 1, 1)}, {100, 50}, std::numbers::pi / 2);
    // A quarter turn clockwise on screen takes local +x to world +y.
    const Point p = b->localToWorld({10, 0});
    // The turn takes (10, 0) to (0, 10), and adding the position gives (100, 60). The tolerance
    // covers the cosine of a rounded pi / 2, which is not exactly zero.
    EXPECT_NEAR(p.x, 100, 1e-9);
    EXPECT_NEAR(p.y, 60, 1e-9);
}

// Values that are not finite numbers would abort inside the physics library; the body keeps its
// placement, also inside a space that is queried afterwards.
TEST(PhysicsBody, IgnoresPlacementsThatAreNotFiniteNumbers) {
    PhysicsSpace space;
    auto b = bodyAt({box(-1, -1, 1, 1)}, {100, 50}, 0.25);
    space.add(b);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each coordinate is tried on its own, so a check that looks at x alone would fail here. The
    // position is read back after every attempt.
    for (const Point p : {Point{nan, 1}, Point{1, nan}, Point{inf, 0}, Point{0, -inf}}) {
        b->setPosition(p);
        EXPECT_EQ(b->position(), (Point{100, 50}));
    }
    for (const double a : {nan, inf, -inf}) {
        b->setAngle(a);
        EXPECT_DOUBLE_EQ(b->angle(), 0.25);
    }
    // The probe lies half a point from the kept placement, so finding the body shows that the
    // space still works with the old position and angle.
    auto probe = bodyAt({box(-1, -1, 1, 1)}, {100.5, 50}, 0);
    EXPECT_EQ(space.overlapping(*probe).size(), 1u);
}

TEST(PhysicsBody, ClonesAreIndependent) {
    auto a = bodyAt({PolygonShape{{{0, 0}, {10, 0}, {0, 5}}}}, {3, 4}, 0.5);
    a->userData() = 42;
    auto b = a->clone();
    EXPECT_EQ(b->shapes(), a->shapes());
    EXPECT_EQ(b->position(), a->position());
    EXPECT_DOUBLE_EQ(b->angle(), a->angle());
    // Shapes, position and angle are carried over to the clone, but user data is not.
    EXPECT_FALSE(b->userData().has_value());

    // Every property of the clone is changed and then the original is read again, which would
    // reveal shared storage. Mirroring negates local x and keeps the vertex order, so (10, 0)
    // becomes (-10, 0).
    b->mirrorX();
    b->setPosition({9, 9});
    b->setAngle(0);
    EXPECT_EQ(a->shapes()[0], (Shape{PolygonShape{{{0, 0}, {10, 0}, {0, 5}}}}));
    EXPECT_EQ(a->position(), (Point{3, 4}));
    EXPECT_DOUBLE_EQ(a->angle(), 0.5);
    EXPECT_EQ(b->shapes()[0], (Shape{PolygonShape{{{0, 0}, {-10, 0}, {0, 5}}}}));
}

// The expected answers are written by hand and checked against the reference as well as the
// engine, so an error in the reference shows up here before the random test relies on it.
TEST(PhysicsSpace, AnswersHandPickedPlacements) {
    // The placements sit just either side of contact. A box of half side 3 turned by pi / 4
    // reaches 3 * sqrt(2), about 4.24, so from x 14 its corner is at 9.76, inside the edge at 10,
    // and from 14.5 it is at 10.26. A circle of radius 4 at (13, 13) is 4.24 from the corner (10,
    // 10) and misses it; at (12.5, 12.5) it is 3.54 away and hits.
    struct Case {
        const char* what;
        std::vector<Shape> a;
        Point at;
        double angle;
        bool overlaps;
    };
    // The other body is always the box (0, 0)–(10, 10) at the origin.
    const std::vector<Case> cases = {
        {"boxes overlapping by half a point", {box(0, 0, 10, 10)}, {9.5, 0}, 0, true},
        {"boxes half a point apart", {box(0, 0, 10, 10)}, {10.5, 0}, 0, false},
        {"box inside", {box(2, 2, 4, 4)}, {0, 0}, 0, true},
        {"diamond corner into the edge", {box(-3, -3, 3, 3)}, {14, 5}, std::numbers::pi / 4, true},
        {"diamond corner short of the edge", {box(-3, -3, 3, 3)}, {14.5, 5}, std::numbers::pi / 4, false},
        {"circle by the corner, bounds overlapping", {CircleShape{{0, 0}, 4}}, {13, 13}, 0, false},
        {"circle reaching the corner", {CircleShape{{0, 0}, 4}}, {12.5, 12.5}, 0, true},
        {"circle against the side", {CircleShape{{0, 0}, 4}}, {13.5, 5}, 0, true},
        {"triangle whose bounds hold the box corner",
         {PolygonShape{{{0, 0}, {20, 0}, {0, 20}}}},
         {11, 11},
         0,
         false},
    };
    for (const Case& c : cases) {
        PhysicsSpace space;
        auto other = bodyAt({box(0, 0, 10, 10)}, {0, 0});
        space.add(other);
        auto query = bodyAt(c.a, c.at, c.angle);
        EXPECT_EQ(testing::bodiesOverlap(*query, *other), c.overlaps) << "reference: " << c.what;
        // The query is asked before it joins the space and again afterwards, and the answer must
        // not change: membership is not required and a body does not find itself.
        EXPECT_EQ(!space.overlapping(*query).empty(), c.overlaps) << "outside the space: " << c.what;
        space.add(query);
        EXPECT_EQ(!space.overlapping(*query).empty(), c.overlaps) << "in the space: " << c.what;
        // This direction can only be asked once the query body has been added, since a search
        // returns bodies of the space.
        EXPECT_EQ(!space.overlapping(*other).empty(), c.overlaps) << "the other way round: " << c.what;
    }
}

TEST(PhysicsSpace, AgreesWithTheReferenceOverRandomPlacements) {
    // The fixed seed gives one build the same placements on each run, so a reported round and
    // query can be found again. Adding or moving a draw shifts all the later ones.
    std::mt19937 rng(20261223);
    std::uniform_real_distribution<double> coord(0, 200), size(4, 40), turn(-3.2, 3.2), unit(0, 1);
    auto randomShapes = [&] {
        std::vector<Shape> shapes;
        // unit stays below 1, so this gives 1 to 3 pieces.
        const int pieces = 1 + static_cast<int>(unit(rng) * 3);
        for (int i = 0; i < pieces; ++i) {
            // Centres fall between -16 and 20 and radii between 2 and 20, so pieces of one body
            // may overlap each other and the body's origin may lie outside them.
            const double cx = size(rng) - 20, cy = size(rng) - 20, r = size(rng) / 2;
            if (unit(rng) < 0.2) {
                shapes.push_back(CircleShape{{cx, cy}, r});
                continue;
            }
            // A convex polygon: points on a circle at increasing angles.
            PolygonShape p;
            const int n = 3 + static_cast<int>(unit(rng) * 4);
            for (int k = 0; k < n; ++k) {
                // Each vertex stays in the first 80% of its own sector, so the angles keep
                // increasing and no two vertices coincide: with n = 4, k = 1 falls between 90 and
                // 162 degrees.
                const double t = 2 * std::numbers::pi * (k + 0.8 * unit(rng)) / n;
                p.vertices.push_back({cx + r * std::cos(t), cy + r * std::sin(t) * (0.4 + unit(rng) * 0.6)});
            }
            shapes.push_back(p);
        }
        return shapes;
    };

    // compared counts the queries that were judged, out of 400; overlaps counts the overlapping
    // pairs among them.
    int compared = 0, overlaps = 0;
    for (int round = 0; round < 40; ++round) {
        PhysicsSpace space;
        std::vector<std::shared_ptr<PhysicsBody>> others;
        for (int i = 0; i < 20; ++i) {
            others.push_back(bodyAt(randomShapes(), {coord(rng), coord(rng)}, turn(rng)));
            space.add(others.back());
        }
        space.step(1.0 / 60);
        for (int q = 0; q < 10; ++q) {
            auto query = bodyAt(randomShapes(), {coord(rng), coord(rng)}, turn(rng));
            // Mirroring has to come before the reference is asked, because worldShapes reads the
            // body's current shapes. It also reverses the winding of the polygons.
            if (unit(rng) < 0.5) query->mirrorX();
            std::set<const PhysicsBody*> expected;
            bool nearTouch = false;
            for (const auto& o : others) {
                // A single pair this close to touching drops the whole query, because the answer
                // is compared as one set.
                if (testing::clearance(*query, *o) < 0.05) nearTouch = true;
                if (testing::bodiesOverlap(*query, *o)) expected.insert(o.get());
            }
            if (nearTouch) continue;  // touching edges may go either way
            ++compared;
            overlaps += static_cast<int>(expected.size());
            EXPECT_EQ(answer(space, *query), expected) << "round " << round << " query " << q;
            // The direct pair test agrees with the search, for every pair.
            for (const auto& o : others)
                EXPECT_EQ(space.overlaps(*query, *o), expected.count(o.get()) == 1)
                    << "pair test, round " << round << " query " << q;
            // The query joins only for this check and leaves again; if it stayed, later queries
            // could find a body that is not in others and so not in expected.
            space.add(query);
            EXPECT_EQ(answer(space, *query), expected) << "in the space, round " << round << " query " << q;
            space.remove(*query);
        }
    }
    // The table must exercise both answers.
    EXPECT_GT(compared, 200);
    // Without these lower bounds the test could pass with nearly every query skipped or with empty
    // answers throughout.
    EXPECT_GT(overlaps, 100);
}

// The bodies join in the order first, far, query, twoPieces, third, while their x positions are
// 50, 500, 0, 10 and 80. Sorting by position or by creation would therefore give a different list.
// Both pieces of twoPieces hit the query, yet it may appear only once.
TEST(PhysicsSpace, ListsEachBodyOnceInBodyListOrderAndNeverTheQueryItself) {
    PhysicsSpace space;
    auto query = bodyAt({box(0, 0, 100, 10)}, {0, 0});
    auto far = bodyAt({box(0, 0, 5, 5)}, {500, 500});
    auto third = bodyAt({box(0, 0, 5, 5)}, {80, 0});
    auto twoPieces = bodyAt({box(0, 0, 5, 5), box(20, 0, 25, 5)}, {10, 0});
    auto first = bodyAt({box(0, 0, 5, 5)}, {50, 0});
    space.add(first);
    space.add(far);
    space.add(query);
    space.add(twoPieces);
    space.add(third);
    const auto got = space.overlapping(*query);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], first);
    EXPECT_EQ(got[1], twoPieces);
    EXPECT_EQ(got[2], third);
}

TEST(PhysicsSpace, SeesMovesTurnsAndMirrorsWithoutAStep) {
    PhysicsSpace space;
    auto target = bodyAt({box(0, 0, 10, 10)}, {100, 0});
    space.add(target);
    // A thin arm reaching to the right of its body's origin.
    auto arm = bodyAt({box(0, 0, 50, 2)}, {0, 4});
    space.add(arm);
    EXPECT_TRUE(space.overlapping(*arm).empty());
    // The arm now covers x 60 to 110 and the target 100 to 110. No step runs between the move and
    // the query, so the query itself must work with the new placement.
    arm->setPosition({60, 4});
    EXPECT_EQ(space.overlapping(*arm).size(), 1u);
    arm->setAngle(std::numbers::pi);  // now reaching left
    EXPECT_TRUE(space.overlapping(*arm).empty());
    arm->setAngle(0);
    arm->setPosition({160, 4});
    EXPECT_TRUE(space.overlapping(*arm).empty());
    // Mirroring about the body's origin swings the arm from x 160 to 210 over to 110 to 160. Its
    // end meets the target's side exactly at 110, so this expectation counts touching as
    // overlapping.
    arm->mirrorX();  // the raven turning round
    EXPECT_EQ(space.overlapping(*arm).size(), 1u);
    EXPECT_EQ(space.overlapping(*target).size(), 1u);
    arm->mirrorX();
    EXPECT_TRUE(space.overlapping(*arm).empty());
}

TEST(PhysicsSpace, BodiesLeaveByRemoveAndClearAndOutliveTheSpace) {
    auto a = bodyAt({box(0, 0, 10, 10)}, {0, 0});
    auto b = bodyAt({box(0, 0, 10, 10)}, {5, 5});
    auto c = bodyAt({box(0, 0, 10, 10)}, {5, 0});
    {
        PhysicsSpace space;
        space.add(a);
        space.add(b);
        space.add(c);
        // Adding a member a second time is an error, while removing a body that is not a member,
        // as below, does nothing.
        EXPECT_THROW(space.add(b), std::logic_error);
        space.remove(*b);
        EXPECT_EQ(b->space(), nullptr);
        EXPECT_EQ(space.bodies(), (std::vector<std::shared_ptr<PhysicsBody>>{a, c}));
        // A removed body can still be used as a query, and it finds the members that remain.
        EXPECT_EQ(answer(space, *b), (std::set<const PhysicsBody*>{a.get(), c.get()}));
        space.remove(*b);  // not in it: nothing happens
        space.clear();
        EXPECT_TRUE(space.bodies().empty());
        EXPECT_TRUE(space.overlapping(*b).empty());
        // Bodies join again so that the space has members when it is destroyed at the end of the
        // block and must release them.
        space.add(a);
        space.add(b);
        EXPECT_TRUE(space.contains(*a));
    }
    // The space is gone; its bodies are free and can join another.
    EXPECT_EQ(a->space(), nullptr);
    PhysicsSpace other;
    other.add(a);
    other.add(c);
    EXPECT_EQ(other.overlapping(*a).size(), 1u);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(PhysicsSpace, StepsNeverMoveOrTurnBodies) {
    PhysicsSpace space;
    // Overlapping bodies that a simulation would push apart or let fall.
    auto a = bodyAt({box(0, 0, 10, 10)}, {0, 0}, 0.3);
    auto b = bodyAt({box(0, 0, 10, 10)}, {5, 5});
    auto c = bodyAt({CircleShape{{0, 0}, 6}}, {8, 2});
    for (const auto& body : {a, b, c})
        space.add(body);
    for (int i = 0; i < 120; ++i)
        space.step(1.0 / 60);
    // The comparison is exact: after 120 steps, two simulated seconds, even a tiny drift would
    // fail.
    EXPECT_EQ(a->position(), (Point{0, 0}));
    EXPECT_DOUBLE_EQ(a->angle(), 0.3);
    EXPECT_EQ(b->position(), (Point{5, 5}));
    EXPECT_EQ(c->position(), (Point{8, 2}));
    EXPECT_EQ(space.overlapping(*a).size(), 2u);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Bodies are moved while in the space and then looked for both where they are now and where they
// were. This catches a search that still uses an old position, and one that finds the new place
// without giving up the old.
TEST(PhysicsSpace, FindsBodiesWhereTheyWereMovedAfterJoining) {
    PhysicsSpace space;
    auto moved = bodyAt({box(0, 0, 10, 10)}, {0, 0});
    auto bar = bodyAt({box(-40, -1, 40, 1)}, {500, 500});  // long and thin: a turn matters
    space.add(moved);
    space.add(bar);
    auto probe = bodyAt({box(0, 0, 4, 4)}, {303, 3});  // not in the space
    EXPECT_TRUE(space.overlapping(*probe).empty());
    moved->setPosition({300, 0});
    EXPECT_EQ(space.overlapping(*probe), (std::vector<std::shared_ptr<PhysicsBody>>{moved}));
    probe->setPosition({3, 3});
    EXPECT_TRUE(space.overlapping(*probe).empty());

    probe->setPosition({498, 530});
    EXPECT_TRUE(space.overlapping(*probe).empty());
    // The bar is 80 long, so upright at (500, 500) it spans y 460 to 540 and x 499 to 501, which
    // crosses the probe at x 498 to 502, y 530 to 534. Lying flat it only covered y 499 to 501.
    bar->setAngle(std::numbers::pi / 2);  // now upright, reaching down to y 540
    EXPECT_EQ(space.overlapping(*probe), (std::vector<std::shared_ptr<PhysicsBody>>{bar}));
    EXPECT_TRUE(space.overlaps(*probe, *bar));
    EXPECT_FALSE(space.overlaps(*probe, *moved));
    EXPECT_FALSE(space.overlaps(*bar, *bar)) << "a body is never its own pair";

    // Many moves between two queries: only the last place counts.
    for (int x = 0; x < 100; ++x)
        moved->setPosition({double(x), 500});
    moved->setPosition({495, 527});
    // Both are found, in the order in which they joined the space.
    EXPECT_EQ(space.overlapping(*probe), (std::vector<std::shared_ptr<PhysicsBody>>{moved, bar}));
    EXPECT_TRUE(space.overlaps(*probe, *moved));
    // A body that moved and left before the next query is neither found nor touched again.
    moved->setPosition({498, 530});
    // The move just before has not been followed by a query, so removal must also drop whatever
    // the space still had to do for this body.
    space.remove(*moved);
    EXPECT_EQ(space.overlapping(*probe), (std::vector<std::shared_ptr<PhysicsBody>>{bar}));
    // The two still overlap by position. The answer is false because the second body has left the
    // space; the probe itself was never in it.
    EXPECT_FALSE(space.overlaps(*probe, *moved)) << "not in the space";
    moved.reset();
    // The same situation through clear(): the bar moves and leaves with no query in between.
    bar->setPosition({0, 0});
    space.clear();
    EXPECT_TRUE(space.overlapping(*probe).empty());
}

}  // namespace
}  // namespace engine
