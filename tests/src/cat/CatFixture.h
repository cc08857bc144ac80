#pragma once
// A headless game, idle after its start, with cats made as the spawner makes them and placed
// where a case needs them. The idle game moves nothing by itself: tick() runs one frame and then
// one step of the cat animator.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ingame/InGameFixture.h"
#include "src/PhysicsData.h"
#include "src/objects/Cat.h"
#include "src/objects/GameBackground.h"

namespace nimbrel::testing {

struct PlacedCat {
    std::shared_ptr<engine::PhysicsBody> body;
    std::shared_ptr<Cat> cat;
    double x() const { return body->position().x; }
};

class CatFixture : public InGameFixture {
  protected:
    void SetUp() override {
        InGameFixture::SetUp();
        data().isSFXOn = false;
        start();
        // Past the first 500 ms of the clock, so that a cat may turn or attack at once.
        runFor(600);
        log->clear();
    }

    // A cat as the spawner makes one, at (x, 650).
    PlacedCat placeCat(double x, double distance = 0) {
        auto cat = std::make_shared<Cat>(data(), app->animationClock(), distance);
        cat->setId(++data().instanceIDCat);
        auto body = PhysicsData::createBody("Cat", cat);
        game->objectContainer().addChild(cat);
        game->space().add(body);
        body->setPosition({x, 650});
        game->addCat(body);
        return {body, cat};
    }
    void placeRaven(double x, double y) { game->ravenBody().setPosition({x, y}); }
    void setGround(double speed) { game->bg().setSpeed(speed); }
    // One frame of the idle game, then one step of the cat animator.
    void tick() {
        app->stepFrame();
        game->stepCats();
    }
    // The x change of a move by a, with this frame's factor.
    double moveBy(double a) const { return std::ceil(a * game->frameFactor()); }
    std::vector<std::string> linesOf(std::uint32_t event) const {
        std::vector<std::string> out;
        for (const auto& line : log->lines)
            if (line.rfind(std::to_string(event) + " ", 0) == 0 || line == std::to_string(event))
                out.push_back(line);
        return out;
    }
    static bool lists(const nlohmann::json& record, std::int32_t catId) {
        for (const auto& a : record["ActorPositions"])
            if (a["ActorID"] == "Cat" && a["InstanceID"] == catId) return true;
        return false;
    }
};

}  // namespace nimbrel::testing
