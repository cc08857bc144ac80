#pragma once
// A game that has taken off once (so the spawn values are computed from the tuning values set
// before `begin`) and is then held: the loop runs nothing, and the tests drive the spawner and
// the obstacle animator themselves, one tick per call, with the ground speed they choose.

#include <memory>
#include <pugixml.hpp>
#include <utility>
#include <vector>

#include "ingame/InGameFixture.h"
#include "src/Assets.h"
#include "src/PhysicsData.h"
#include "src/objects/GameBackground.h"

namespace nimbrel::testing {

// The poster list of the shipped content file, in file order.
inline Data::List shippedPosters() {
    pugi::xml_document doc;
    Data::List names;
    if (!doc.load_file((Assets::directory() / "Info.xml").c_str())) return names;
    for (const auto& image : doc.child("info").child("BillboardImages").children("image"))
        names.emplace_back(image.text().get());
    return names;
}

class WorldFixture : public InGameFixture {
  protected:
    template <class T>
    struct Actor {
        std::shared_ptr<engine::PhysicsBody> body;
        T* graphic = nullptr;
    };

    void SetUp() override {
        InGameFixture::SetUp();
        data().isSFXOn = false;
        data().billboardImages = shippedPosters();
    }
    // Starts a game, takes off (one flying tick computes the spawn values) and holds the loop.
    void begin() {
        start();
        takeOff();
        data().gameState = GC::IDLE;
        log->clear();
    }
    // Every body of the space whose graphic is a T, in space order.
    template <class T>
    std::vector<Actor<T>> actors() const {
        std::vector<Actor<T>> out;
        for (const auto& body : game->space().bodies()) {
            const BodyUserData* data = PhysicsData::userData(*body);
            if (auto* g = data ? dynamic_cast<T*>(data->graphic.get()) : nullptr) out.push_back({body, g});
        }
        return out;
    }
    template <class T>
    Actor<T> newest() const {
        auto all = actors<T>();
        return all.empty() ? Actor<T>{} : all.back();
    }
    // One animator tick at ground speed `speed`.
    void tick(double speed) {
        game->bg().setSpeed(speed);
        game->stepObstacles();
    }
};

}  // namespace nimbrel::testing
