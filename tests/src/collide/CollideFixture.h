#pragma once
// A running game whose world the test builds itself: the start tree and everything else the
// game placed is cleared, and obstacles, food and mates are made with their bodies from the body
// library and put exactly where a scenario needs them. Wind and rest costs are switched off so
// that the contact rules are seen on their own.

#include <memory>
#include <string>

#include "engine/physics/PhysicsBody.h"
#include "ingame/InGameFixture.h"
#include "src/GameConstants.h"
#include "src/PhysicsData.h"
#include "src/objects/Food.h"
#include "src/objects/GameBackground.h"
#include "src/objects/Mate.h"
#include "src/objects/Obstacles.h"

namespace nimbrel::testing {

class CollideFixture : public InGameFixture {
  protected:
    // A game in flight, 500 ms after take-off (landing surfaces count again), with a score above
    // 0, no wind effect, no gravity, no rest cost and no air friction.
    void fly() {
        start();
        openSky();
        data().windMultipliers = {"0", "0", "0", "0"};
        data().windVerticleMultipliers = {"0", "0", "0", "0"};
        data().friction = {"0", "0", "0", "0"};
        data().gravity = 0;
        data().energyAtRest = 0;
        takeOff();
        runFor(500);
        openSky();
        ASSERT_EQ(data().gameState, GC::FLYING);
        game->scoreLayer().setScoreDistance(100);
        game->scoreLayer().setSpeed(0);
        game->setSpeedY(0);
        game->bg().setSpeed(0);  // the world stands still until the raven drives it again
        placeRaven(150, 300);
        log->clear();
    }

    // The raven at (x, y) with its legs where the ground and flight steps keep them.
    void placeRaven(double x, double y) {
        game->ravenBody().setPosition({x, y});
        game->legsBody().setPosition({x - 15, y + 36});
    }

    std::shared_ptr<engine::PhysicsBody> addBody(const std::string& name,
                                                 const std::shared_ptr<engine::DisplayObject>& graphic,
                                                 double x, double y,
                                                 engine::DisplayObjectContainer& container) {
        auto body = PhysicsData::createBody(name, graphic);
        container.addChild(graphic);
        body->setPosition({x, y});
        game->space().add(body);
        PhysicsData::graphicsUpdate(*body);
        return body;
    }

    // An obstacle part or landing part of `type` (0 billboard … 4 tree) and `variant`.
    std::shared_ptr<engine::PhysicsBody> obstacle(int type, int variant, const std::string& part, double x,
                                                  double y, int id = 1) {
        static const std::array<std::string, 5> names = {"billboad_obstacle", "bush_0", "garbage_0",
                                                         "house_0", "tree_0"};
        std::string name = names[static_cast<std::size_t>(type)] + std::to_string(variant);
        if (part == "landing") {
            if (type == 0) name = "billboad_landing";
            if (type == 3) name += "_landing";
            if (type == 4) name += "_branch";
        }
        auto o = std::make_shared<Obstacles>(data(), app->animationClock(), type, variant, 0, false, part);
        o->setId(id);
        return addBody(name, o, x, y, game->obstacleContainer());
    }

    std::shared_ptr<engine::PhysicsBody> food(int type, double x, double y, double energy, int time,
                                              double movement = 0, int id = 1) {
        auto f = std::make_shared<Food>(app->animationClock(), type, 0, energy, time, movement);
        f->setId(id);
        return addBody(std::string(GameConstants::foodPhysicsName[static_cast<std::size_t>(type)]), f, x, y,
                       game->objectContainer());
    }

    std::shared_ptr<engine::PhysicsBody> mate(double x, double y, int id = 1) {
        auto m = std::make_shared<Mate>(data(), app->animationClock(), 0);
        m->setId(id);
        return addBody("raven_hop_v2_L_0001", m, x, y, game->objectContainer());
    }

    // Moves `body` to a spot near the legs where its pieces overlap them (surfaces made of
    // several pieces may leave their centroid uncovered).
    void putUnderLegs(engine::PhysicsBody& body) {
        const auto legs = game->legsBody().position();
        for (int dy = 0; dy <= 120; dy += 2)
            for (int dx = 0; dx <= 240; dx += 2)
                for (int sx : {1, -1}) {
                    body.setPosition({legs.x + sx * dx, legs.y + dy});
                    for (const auto& b : game->space().overlapping(game->legsBody()))
                        if (b.get() == &body) return;
                }
        ADD_FAILURE() << "no spot under the legs";
    }

    template <class T>
    static std::shared_ptr<T> graphic(const engine::PhysicsBody& body) {
        return std::dynamic_pointer_cast<T>(PhysicsData::userData(body)->graphic);
    }

    // The record of the last `event` sent, or null.
    const nlohmann::json* lastRecord(std::uint32_t event) const {
        for (std::size_t i = log->events.size(); i-- > 0;)
            if (log->events[i] == event) return &log->records[i];
        return nullptr;
    }
    int count(std::uint32_t event) const {
        int n = 0;
        for (auto e : log->events)
            n += e == event;
        return n;
    }

    // Lands the flying raven on a billboard top at x, standing at y 326 (its legs on the strip).
    std::shared_ptr<engine::PhysicsBody> landOnBillboard(double ravenX, double stripX) {
        auto strip = obstacle(0, 1, "landing", stripX, 362);
        placeRaven(ravenX, 326);
        game->setSpeedY(-10);
        game->scoreLayer().setSpeed(0);
        app->stepFrame();
        EXPECT_EQ(data().gameState, GC::GROUND);
        return strip;
    }
};

}  // namespace nimbrel::testing
