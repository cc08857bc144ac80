// Where the pilot sees a body on the stage: the box around its pieces as placed and turned.

#include <gtest/gtest.h>

#include <numbers>

#include "src/headless/BodyBox.h"

namespace nimbrel {
namespace {

using engine::CircleShape;
using engine::PolygonShape;

TEST(BodyBox, SpansEveryPieceAsTheBodyIsPlacedAndTurned) {
    // A narrow upright outline off the body's origin, as a mate's outline sits in its frame.
    const PolygonShape upright{{{96, 103}, {118, 103}, {118, 170}, {96, 170}}};
    struct Row {
        const char* what;
        std::vector<engine::Shape> shapes;
        engine::Point at;
        double angle;
        engine::Rect box;
    };
    const std::vector<Row> rows = {
        {"an outline moves with its body", {upright}, {500, 200}, 0, {596, 303, 22, 67}},
        {"a quarter turn clockwise swaps its width and height",
         {upright},
         {0, 0},
         std::numbers::pi / 2,
         {-170, 96, 67, 22}},
        {"a circle counts by its radius", {CircleShape{{10, 20}, 5}}, {100, 100}, 0, {105, 115, 10, 10}},
        {"two pieces apart: the box holds both",
         {upright, CircleShape{{0, 0}, 10}},
         {0, 0},
         0,
         {-10, -10, 128, 180}},
        {"no pieces: an empty box at the body's position", {}, {40, 50}, 0, {40, 50, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto body = engine::PhysicsBody::create(r.shapes);
        body->setPosition(r.at);
        body->setAngle(r.angle);
        const engine::Rect box = bodyBox(*body);
        EXPECT_NEAR(box.x, r.box.x, 1e-9);
        EXPECT_NEAR(box.y, r.box.y, 1e-9);
        EXPECT_NEAR(box.width, r.box.width, 1e-9);
        EXPECT_NEAR(box.height, r.box.height, 1e-9);
    }
}

}  // namespace
}  // namespace nimbrel
