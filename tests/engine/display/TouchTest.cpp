/*
 * Drives the stage with made-up touches and checks which objects hear about them, and in what
 * phase. The fixture's helper passes an id, a phase and a point to the stage, which finds the
 * target and dispatches touch events that listeners record. A touch is followed from its start to
 * its end, so the order of the calls matters: a move or an end means something only after a
 * beginning with the same id. The button tests build on the same path and look at the trigger
 * event, the pressed state and the texture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestTextures.h"
#include "engine/display/Button.h"
#include "engine/display/Image.h"
#include "engine/display/Quad.h"
#include "engine/display/Stage.h"

namespace engine {
namespace {

struct TouchFixture : ::testing::Test {
    std::shared_ptr<Stage> stage = std::make_shared<Stage>();
    double t = 0;
    void touch(int id, TouchPhase phase, double x, double y) {
        // The clock advances with each call, so successive touches never share a timestamp.
        stage->processTouch(id, phase, {x, y}, t += 16);
    }
};

TEST_F(TouchFixture, TouchKeepsTheTargetItBeganOnThroughAllPhases) {
    auto left = std::make_shared<Quad>(100, 100), right = std::make_shared<Quad>(100, 100);
    right->setX(200);
    stage->addChild(left);
    stage->addChild(right);
    std::vector<TouchPhase> leftPhases;
    int rightEvents = 0;
    left->addEventListener(Event::TOUCH, [&](Event& e) {
        const auto touch = e.as<TouchEvent>()->getTouch(*left);
        // ASSERT_TRUE returns from the enclosing function without a value, so it works here only
        // because the lambda returns void. It also guards the dereference below.
        ASSERT_TRUE(touch);
        leftPhases.push_back(touch->phase);
    });
    right->addEventListener(Event::TOUCH, [&](Event&) { ++rightEvents; });

    touch(1, TouchPhase::Began, 50, 50);
    touch(1, TouchPhase::Moved, 250, 50);  // over `right` now, still `left`'s touch
    touch(1, TouchPhase::Ended, 250, 50);
    EXPECT_EQ(leftPhases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended}));
    EXPECT_EQ(rightEvents, 0);
    EXPECT_EQ(stage->activeTouches(), 0u);
}

TEST_F(TouchFixture, OtherFingersAreReportedStationary) {
    auto area = std::make_shared<Quad>(1024, 768);
    stage->addChild(area);
    // Overwritten on each event, so after the three touches it holds the full set reported with
    // finger 2's move.
    std::vector<Touch> last;
    area->addEventListener(Event::TOUCH, [&](Event& e) { last = e.as<TouchEvent>()->touches(); });
    touch(1, TouchPhase::Began, 10, 10);
    touch(2, TouchPhase::Began, 500, 500);
    touch(2, TouchPhase::Moved, 510, 500);
    ASSERT_EQ(last.size(), 2u);
    for (const Touch& tt : last)
        EXPECT_EQ(tt.phase, tt.id == 1 ? TouchPhase::Stationary : TouchPhase::Moved);
    // Relies on touches being listed in the order they began: index 1 is finger 2, whose position
    // before the move was (500, 500).
    EXPECT_EQ(last[1].previousGlobal, (Point{500, 500}));
}

TEST_F(TouchFixture, HoverMovesBetweenTargetsAndTheOldOneLearnsItWasLeft) {
    auto a = std::make_shared<Quad>(100, 100), b = std::make_shared<Quad>(100, 100);
    b->setX(200);
    stage->addChild(a);
    stage->addChild(b);
    std::vector<std::string> seen;
    for (auto [obj, name] : {std::pair{a.get(), "a"}, std::pair{b.get(), "b"}})
        obj->addEventListener(Event::TOUCH, [&seen, obj, name](Event& e) {
            // The object that was left also gets an event, but finds no hover touch on itself in
            // it. That absence is the only sign of leaving.
            const bool hovering = e.as<TouchEvent>()->getTouch(*obj, TouchPhase::Hover).has_value();
            seen.push_back(std::string(name) + (hovering ? ":hover" : ":left"));
        });
    touch(0, TouchPhase::Hover, 50, 50);
    touch(0, TouchPhase::Hover, 60, 50);
    // One move from a to b gives two events, and a learns that it was left before b learns of the
    // hover.
    touch(0, TouchPhase::Hover, 250, 50);
    EXPECT_EQ(seen, (std::vector<std::string>{"a:hover", "a:hover", "a:left", "b:hover"}));
}

TEST_F(TouchFixture, ButtonTriggersOnlyForATouchThatBeganAndEndedOnIt) {
    struct Case {
        const char* what;
        std::vector<std::pair<TouchPhase, Point>> steps;
        bool triggers;
    };
    // The button is 100 by 60 at (100, 120), so it covers x 100..200 and y 120..180: (150, 150) is
    // on it and (600, 600) is far off.
    const Point on{150, 150}, off{600, 600};
    const std::vector<Case> cases = {
        {"tap on it", {{TouchPhase::Began, on}, {TouchPhase::Ended, on}}, true},
        {"began on, ended outside",
         {{TouchPhase::Began, on}, {TouchPhase::Moved, off}, {TouchPhase::Ended, off}},
         false},
        {"began outside, ended on",
         {{TouchPhase::Began, off}, {TouchPhase::Moved, on}, {TouchPhase::Ended, on}},
         false},
        {"out and back in",
         {{TouchPhase::Began, on},
          {TouchPhase::Moved, off},
          {TouchPhase::Moved, on},
          {TouchPhase::Ended, on}},
         true},
        {"hover only", {{TouchPhase::Hover, on}, {TouchPhase::Hover, off}}, false},
    };
    const Texture up = testing::solidTexture(100, 60), down = testing::solidTexture(100, 60);
    for (const Case& c : cases) {
        // A fresh stage per case keeps touches and hover state from leaking into the next. It
        // replaces the fixture's member because touch() sends to that one.
        stage = std::make_shared<Stage>();
        auto button = std::make_shared<Button>(up, "", down);
        button->setPosition(100, 120);
        stage->addChild(button);
        int triggered = 0, bubbledToStage = 0;
        button->addEventListener(Event::TRIGGERED, [&](Event&) { ++triggered; });
        stage->addEventListener(Event::TRIGGERED, [&](Event&) { ++bubbledToStage; });
        for (const auto& [phase, p] : c.steps) {
            touch(0, phase, p.x, p.y);
            // Pressed look exactly while a touch that began on it is over it.
            const bool shouldBeDown = phase != TouchPhase::Ended && phase != TouchPhase::Hover &&
                                      c.steps.front().second == on && p == on;
            EXPECT_EQ(button->isDown(), shouldBeDown) << c.what;
        }
        EXPECT_EQ(triggered, c.triggers ? 1 : 0) << c.what;
        // The trigger event bubbles, so a listener on the stage hears it as often as the button's
        // own.
        EXPECT_EQ(bubbledToStage, triggered) << c.what;
    }
}

TEST_F(TouchFixture, ButtonShowsItsDownTextureWhileHeld) {
    const Texture up = testing::solidTexture(100, 60), down = testing::solidTexture(100, 60);
    auto button = std::make_shared<Button>(up, "", down);
    stage->addChild(button);
    // The body image is the button's first child. Both textures have the same size, so they are
    // told apart by their source.
    auto* body = dynamic_cast<Image*>(button->childAt(0));
    ASSERT_NE(body, nullptr);
    touch(0, TouchPhase::Began, 10, 10);
    EXPECT_EQ(body->texture().source(), down.source());
    // Sliding off restores the normal look before the finger is lifted, and the release there
    // leaves it so.
    touch(0, TouchPhase::Moved, 500, 500);
    EXPECT_EQ(body->texture().source(), up.source());
    touch(0, TouchPhase::Ended, 500, 500);
    EXPECT_EQ(body->texture().source(), up.source());
}

TEST_F(TouchFixture, CancelledTouchesEndWhereTheyAre) {
    auto area = std::make_shared<Quad>(1024, 768);
    stage->addChild(area);
    std::vector<TouchPhase> phases;
    area->addEventListener(Event::TOUCH,
                           [&](Event& e) { phases.push_back(e.as<TouchEvent>()->touches().back().phase); });
    touch(3, TouchPhase::Began, 10, 10);
    // Cancelling reports an ordinary Ended to the target, so listeners need no separate case for
    // it, and it leaves no touch active.
    stage->cancelTouches(t);
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
    EXPECT_EQ(stage->activeTouches(), 0u);
}

}  // namespace
}  // namespace engine
