// The pilot's choices, frame by frame, on hand-made views of the world: where it touches (read
// the way the controls read a play-area touch) and why.

#include <gtest/gtest.h>

#include "src/GameConstants.h"
#include "src/headless/AutopilotPilot.h"

namespace nimbrel {
namespace {

using GC = GameConstants;
using Kind = LoggedActor::Kind;

// The input a play-area touch picks in flight, or on the ground.
std::string inputAt(const PilotView& v, engine::Point p) {
    const double rx = v.raven.x, ry = v.raven.y;
    if (v.gameState == GC::GROUND) {
        if (p.x < rx) return p.y < ry - 60 ? "stall" : "walk left";
        return p.y < ry - 60 ? "ascent" : "walk right";
    }
    if (p.x < rx) return "stall";
    if (p.y < ry - 60) return "ascent";
    if (p.y > ry + 60) return "descent";
    return "level";
}

// The pilot's decision is the one touch of the expected input, or none when none is expected.
void expectInput(const std::vector<PilotTouch>& touches, const PilotView& v, const std::string& input) {
    if (input.empty()) {
        EXPECT_TRUE(touches.empty());
        return;
    }
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, engine::TouchPhase::Began);
    EXPECT_EQ(inputAt(v, touches[0].stage), input);
}

PilotView flying(double y, double speed = 6000, double speedY = 0) {
    PilotView v;
    v.gameState = GC::FLYING;
    v.raven = {200, y};
    v.speed = speed;
    v.speedY = speedY;
    v.energy = v.maxEnergy = 10000;
    v.nowMs = 10000;
    return v;
}

PilotActor actor(Kind kind, double left, double top, double width, double height) {
    return {kind, 0, {}, 0, {left, top, width, height}};
}

TEST(AutopilotPilot, ChoosesTheInputThatServesWhatItSees) {
    struct Row {
        const char* what;
        PilotView view;
        std::string input;   // "" for no touch
        std::string intent;  // a word the intent contains
    };
    PilotView hungryOverFood = flying(400, 3000);
    hungryOverFood.energy = 4000;
    hungryOverFood.actors = {actor(Kind::Food, 500, 600, 60, 40)};
    PilotView foodFarAhead = hungryOverFood;
    foodFarAhead.actors[0].box.x = 200 + 600;
    PilotView foodTooNear = hungryOverFood;
    foodTooNear.actors[0].box.x = 200 + 60;
    PilotView hungryLowFast = hungryOverFood;
    hungryLowFast.raven.y = 540;
    hungryLowFast.speed = 8000;
    hungryLowFast.actors = {actor(Kind::Food, 440, 600, 60, 40)};  // where the fall from here ends
    PilotView overTree = flying(400);
    overTree.actors = {actor(Kind::Obstacle, 330, 250, 200, 390)};
    PilotView catAhead = flying(450);
    catAhead.actors = {actor(Kind::Cat, 600, 520, 90, 60)};
    PilotView sinking = flying(330, 6000, -150);
    // A mate on a billboard: the board and its top, the landing surface, are parts of one
    // obstacle (type 3, instance 1).
    PilotView mateOnBillboard = flying(420, 3000);
    PilotActor board = actor(Kind::Obstacle, 560, 362, 160, 200),
               top = actor(Kind::Obstacle, 560, 350, 160, 12);
    board.type = top.type = 3;
    board.id = top.id = 1;
    top.part = "landing";
    mateOnBillboard.actors = {board, top, actor(Kind::Mate, 610, 300, 60, 50)};
    PilotView mateAboveBillboard = mateOnBillboard;
    mateAboveBillboard.raven.y = 280;
    PilotView mateTired = mateOnBillboard;
    mateTired.energy = 3000;
    PilotView slow = flying(330, 1000);

    PilotView catNearOnGround = flying(640, 0);
    catNearOnGround.gameState = GC::GROUND;
    catNearOnGround.actors = {actor(Kind::Cat, 420, 580, 90, 60)};
    PilotView foodAheadOnGround = catNearOnGround;
    foodAheadOnGround.energy = 3000;
    foodAheadOnGround.actors = {actor(Kind::Food, 330, 610, 40, 30)};
    PilotView fedOnGround = catNearOnGround;
    fedOnGround.actors.clear();

    const std::vector<Row> rows = {
        {"low in open air: climbs", flying(580), "ascent", "climb"},
        {"at cruising height and speed: glides level", flying(330), "level", "glide"},
        {"sinking fast at cruising height: flaps", sinking, "level", "flap"},
        {"too slow: a level flap for speed", slow, "level", "flap"},
        {"tree ahead reaching above the raven: climbs over it (ascent flaps)", overTree, "ascent",
         "climb over"},
        {"cat ahead: stays well above it", catAhead, "ascent", "climb over"},
        {"hungry with food on the ground ahead, slow: sinks towards it", hungryOverFood, "", "land for food"},
        {"mate on a billboard ahead, below its top: climbs above the billboard first", mateOnBillboard,
         "ascent", "climb over"},
        {"mate on a billboard ahead, above its top: comes down onto it", mateAboveBillboard, "",
         "land by mate"},
        {"the same, too tired to mate: climbs over the billboard", mateTired, "ascent", "climb over"},
        {"fast on the way to food: brakes with a stall", hungryLowFast, "stall", "brake"},
        {"food on the ground far ahead: not down yet", foodFarAhead, "level", "cruise"},
        {"food on the ground too near to reach falling: flies on", foodTooNear, "level", "cruise"},
        {"cat close on the ground: takes off", catNearOnGround, "ascent", "flee cat"},
        {"hungry with food just ahead on the ground: walks to it", foodAheadOnGround, "walk right",
         "walk to food"},
        {"fed and rested on the ground: takes off", fedOnGround, "ascent", "take off"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        AutopilotPilot pilot;
        PilotView v = r.view;
        // The pilot has seen this state for a while (rests and looks are over).
        v.nowMs = 0;
        pilot.decide(v);
        for (const auto& t : pilot.release())
            (void)t;
        v.nowMs = 2000;
        const auto touches = pilot.decide(v);
        expectInput(touches, v, r.input);
        if (!touches.empty()) {
            // Always in the play area, never on the side buttons.
            EXPECT_GE(touches[0].stage.x, 131);
            EXPECT_LE(touches[0].stage.x, 885);
        }
        EXPECT_NE(pilot.intent().find(r.intent), std::string::npos) << pilot.intent();
    }
}

TEST(AutopilotPilot, ASkilledPilotTimesItsClimbsAndItsLandingsOnAMatesBoard) {
    // The habits a skilled human has learnt: it lets a climb run, reads a mate's board by the
    // time it takes to get there and keeps clear of what is right in front of it.
    PilotHabits skilled;
    skilled.climbTapSpeedY = 170;
    skilled.timesMateLanding = true;
    skilled.keepsClear = true;
    struct Row {
        const char* what;
        PilotView view;
        std::string input;   // "" for no touch
        std::string intent;  // a word the intent contains
    };
    // A mate's board ahead (as the stage shows it: the top strip over the board's face).
    const auto mateBoardAt = [](double left, double y, double speed) {
        PilotView v = flying(y, speed);
        PilotActor face = actor(Kind::Obstacle, left, 325, 250, 360),
                   top = actor(Kind::Obstacle, left, 340, 250, 30);
        top.part = "landing";
        v.actors = {face, top, actor(Kind::Mate, left + 110, 305, 30, 70)};
        return v;
    };
    PilotView risingLow = flying(580, 3000, 300);
    PilotView slowingLow = flying(580, 3000, 60);
    PilotView lowAndSlow = flying(580, 1000, 60);
    PilotView inFrontOfFace = flying(420, 2000);
    inFrontOfFace.actors = {actor(Kind::Obstacle, 230, 325, 250, 360)};
    const std::vector<Row> rows = {
        {"low and still rising fast from the last flap: no flap yet", risingLow, "", "cruise"},
        {"low and the climb slowing: an ascent flap", slowingLow, "ascent", "climb"},
        {"low and slow: climbs with an ascent flap, not a level one for speed", lowAndSlow, "ascent",
         "climb"},
        {"a mate's board far ahead, a coast there would arrive too fast: brakes with a stall",
         mateBoardAt(700, 260, 8000), "stall", "brake"},
        {"a mate's board ahead, a coast there arrives at a landing speed: coasts",
         mateBoardAt(435, 260, 5000), "", "land by mate"},
        {"a mate's board just ahead at a landing speed: glides in level", mateBoardAt(230, 260, 4300),
         "level", "glide in"},
        {"over a mate's board too fast to land: passes over it", mateBoardAt(150, 260, 5200), "level",
         "climb over"},
        {"over a mate's board at a landing speed: sinks onto it", mateBoardAt(150, 260, 4300), "",
         "land by mate"},
        {"below the top of an obstacle right ahead: no flap into its face", inFrontOfFace, "", "fall clear"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        AutopilotPilot pilot(skilled);
        PilotView v = r.view;
        v.nowMs = 2000;
        expectInput(pilot.decide(v), v, r.input);
        EXPECT_NE(pilot.intent().find(r.intent), std::string::npos) << pilot.intent();
    }
}

// A mate's board as the stage shows it: the board's face, the strip along its top that it is
// landed on, and the bird standing in the middle of the strip.
PilotView onMatesBoard(double boardLeft, double y, double speed, std::uint32_t state = GC::FLYING) {
    PilotView v = flying(y, speed);
    v.gameState = state;
    PilotActor face = actor(Kind::Obstacle, boardLeft, 325, 252, 360),
               top = actor(Kind::Obstacle, boardLeft, 340, 250, 34);
    top.part = "landing";
    face.id = top.id = 4;
    v.actors = {face, top, actor(Kind::Mate, boardLeft + 114, 307, 22, 67)};
    return v;
}

TEST(AutopilotPilot, AnExpertSettlesOnAMatesBoardItIsOverAndWalksToTheMate) {
    PilotHabits expert;
    expert.climbTapSpeedY = 170;
    expert.keepsClear = true;
    expert.staysOverMateBoard = true;
    PilotHabits plain = expert;
    plain.staysOverMateBoard = false;
    struct Row {
        const char* what;
        const PilotHabits* habits;
        PilotView view;
        std::string input;   // "" for no touch
        std::string intent;  // a word the intent contains
    };
    // Flown past the bird, the legs still over the board and above its top, slow enough to land.
    const PilotView pastTheBird = onMatesBoard(20, 300, 2000);
    const std::vector<Row> rows = {
        {"past the bird over its board: settles onto the board", &expert, pastTheBird, "", "land by mate"},
        {"the same without the habit: gives the mate up and climbs off the board", &plain, pastTheBird,
         "level", "climb over"},
        {"on the board behind the bird: walks on to it", &expert, onMatesBoard(140, 320, 0, GC::GROUND),
         "walk right", "walk to mate"},
        {"on the board past the bird: walks back to it", &expert, onMatesBoard(-10, 320, 0, GC::GROUND),
         "walk left", "walk to mate"},
        {"on the board at the bird: keeps still so that mating begins", &expert,
         onMatesBoard(80, 320, 0, GC::GROUND), "", "mate"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        AutopilotPilot pilot(*r.habits);
        PilotView v = r.view;
        // On the board for a moment already (the wait for the game to set the raven down is over).
        v.nowMs = 0;
        pilot.decide(v);
        pilot.release();
        v.nowMs = 1000;
        expectInput(pilot.decide(v), v, r.input);
        EXPECT_NE(pilot.intent().find(r.intent), std::string::npos) << pilot.intent();
    }
}

// A tap is shorter than a glide; a brake lasts until slow enough to land; a walk until the
// food is under the raven.
TEST(AutopilotPilot, EachPressLastsAsLongAsItsPurpose) {
    AutopilotPilot pilot;
    PilotView v = flying(580);
    v.nowMs = 1000;
    const auto press = pilot.decide(v);
    ASSERT_EQ(press.size(), 1u);
    EXPECT_TRUE(pilot.pressing());
    v.nowMs += 1000.0 / 60;
    EXPECT_TRUE(pilot.decide(v).empty());  // still down one frame later
    v.nowMs += 1000.0 / 60;
    const auto lift = pilot.decide(v);
    ASSERT_EQ(lift.size(), 1u);
    EXPECT_EQ(lift[0].phase, engine::TouchPhase::Ended);
    EXPECT_EQ(lift[0].stage, press[0].stage);
    EXPECT_LT(v.nowMs - 1000, 250);  // the shipped glide threshold

    PilotView landing = flying(540, 8000);
    landing.energy = 3000;
    landing.actors = {actor(Kind::Food, 440, 600, 60, 40)};
    AutopilotPilot braking;
    ASSERT_EQ(braking.decide(landing).size(), 1u);
    EXPECT_EQ(braking.intent(), "brake");
    for (int frame = 0; frame < 30; ++frame) {
        landing.nowMs += 1000.0 / 60;
        landing.speed -= 100;
        ASSERT_TRUE(braking.decide(landing).empty()) << "released at speed " << landing.speed;
    }
    landing.speed = 2000;
    landing.nowMs += 1000.0 / 60;
    EXPECT_EQ(braking.decide(landing).size(), 1u);
    EXPECT_FALSE(braking.pressing());

    PilotView ground = flying(640, 0);
    ground.gameState = GC::GROUND;
    ground.energy = 3000;
    ground.actors = {actor(Kind::Food, 330, 610, 40, 30)};
    AutopilotPilot walker;
    walker.decide(ground);  // just landed: looks first
    ground.nowMs += 2000;
    ASSERT_EQ(walker.decide(ground).size(), 1u);
    EXPECT_EQ(walker.intent(), "walk to food");
    for (double left = 320; left > 230; left -= 10) {
        ground.nowMs += 1000.0 / 60;
        ground.actors[0].box.x = left;  // the world scrolls past as the raven walks
        ASSERT_TRUE(walker.decide(ground).empty()) << "let go with the food at " << left;
    }
    ground.actors[0].box.x = 200;
    ground.nowMs += 1000.0 / 60;
    const auto stop = walker.decide(ground);
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].phase, engine::TouchPhase::Ended);
}

}  // namespace
}  // namespace nimbrel
