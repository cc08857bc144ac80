// The obstacle animator: holds objects back until their turn, scrolls them in with the ground,
// moves living food, plays their sounds, and logs and removes arrivals and departures.

#include "src/screens/ingame/ObstacleAnimator.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/PhysicsData.h"
#include "src/objects/Food.h"
#include "src/objects/GameBackground.h"
#include "src/objects/Mate.h"
#include "src/objects/Obstacles.h"
#include "src/objects/Soaring.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel::ingame {

namespace {
using GC = GameConstants;
using Kind = LoggedActor::Kind;

constexpr double kStageWidth = 1024;
// A full swing takes 2 * pi / 0.002, about 3142 ms of the game clock.
constexpr double kSwingRate = 0.002;  // radians per millisecond of the pacing and hovering swing
// Hovering therefore stays between y 200 and y 400.
constexpr double kHoverY = 300, kHoverAmplitude = 100;
// Rolled per actor and frame, so a sound is requested in about one frame out of five.
constexpr double kSoundChance = 0.2;

// What the animator reads and writes of the actors it scrolls.
struct Scrolled {
    // Null means the animator must leave the graphic alone; otherwise one of the four pointers
    // below matches the actor's kind.
    const LoggedActor* actor = nullptr;
    Obstacles* obstacle = nullptr;
    Food* food = nullptr;
    Mate* mate = nullptr;
    Soaring* thermal = nullptr;

    // Needs a set actor: with no other pointer set, the thermal is dereferenced unchecked.
    std::int32_t distance() const {
        if (obstacle) return obstacle->distance();
        if (food) return food->distance();
        if (mate) return mate->distance();
        return thermal->distance();
    }
    void setDistance(std::int32_t v) const {
        if (obstacle) obstacle->setDistance(v);
        if (food) food->setDistance(v);
        if (mate) mate->setDistance(v);
        if (thermal) thermal->setDistance(v);
    }
    void setHasEntered() const {
        if (obstacle) obstacle->setHasEntered(true);
        if (food) food->setHasEntered(true);
        if (mate) mate->setHasEntered(true);
        if (thermal) thermal->setHasEntered(true);
    }
};

// `actor` is the graphic as the event log reads it (the body's user data found it once).
Scrolled scrolledOf(engine::DisplayObject* graphic, const LoggedActor* actor) {
    Scrolled s;
    s.actor = actor;
    if (!s.actor) return s;
    // The static casts rest on actorKind naming the graphic's real class; a new class that reuses
    // a kind would break them.
    switch (s.actor->actorKind()) {
        case Kind::Obstacle:
            s.obstacle = static_cast<Obstacles*>(graphic);
            break;
        case Kind::Food:
            s.food = static_cast<Food*>(graphic);
            break;
        case Kind::Mate:
            s.mate = static_cast<Mate*>(graphic);
            break;
        case Kind::Thermal:
            s.thermal = static_cast<Soaring*>(graphic);
            break;
        case Kind::Cat:  // the cat animator moves cats
            s.actor = nullptr;
            break;
    }
    return s;
}

// Null stands for a silent type, so callers must test the result before playing it.
const char* foodSound(std::int32_t type) {
    switch (type) {
        case 2:
            return "Flies";
        case Food::MOUSE:
            return "Mouse";
        case Food::FROG:
            return "Frog";
        default:
            return nullptr;
    }
}
}  // namespace

ObstacleAnimator::ObstacleAnimator(Data& data, engine::PhysicsSpace& space, engine::Random& random,
                                   const World& world)
    : data_(data), space_(space), random_(random), world_(world) {}

void ObstacleAnimator::animateObstacle() {
    const double t = world_.now();
    const double step = world_.scrollStep();
    // Rounding up keeps positions whole and in step with the waiting distance: a step of 4.3 moves
    // x by 5, and a distance of 100 becomes 95.7, cut to 95.
    const double scroll = std::ceil(step);
    auto& random = random_;
    auto& sounds = SoundManager::getInstance();
    // The space changes while departures are removed: walk a copy.
    const std::vector<std::shared_ptr<engine::PhysicsBody>> bodies = space_.bodies();
    for (const auto& body : bodies) {
        const BodyUserData* data = PhysicsData::userData(*body);
        // Bodies with no user data or no graphic are not the animator's to move.
        if (!data || !data->graphic) continue;
        engine::DisplayObject& graphic = *data->graphic;
        const Scrolled s = scrolledOf(&graphic, data->actor);
        if (!s.actor) continue;

        auto p = body->position();
        const double width = graphic.width();
        const bool logged = !s.obstacle || !s.obstacle->isLanding();  // landing parts never are
        // While distance is above zero the body stays put; scrolling begins on the frame after it
        // reaches zero or less.
        if (s.distance() > 0) {
            // An integer field: each step drops the fraction, so it shrinks by whole pixels.
            s.setDistance(engine::toInt32(s.distance() - step));
        } else {
            // x is the centre, so a graphic 100 wide arrives once x drops below 1074. The entered
            // flag keeps the arrival from being logged again.
            if (!s.actor->hasEntered() && p.x - width / 2 < kStageWidth) {
                s.setHasEntered();
                if (logged) world_.logActor(GC::EVENT_OBJECT_ARRIVE, actorText(graphic));
            }
            if (s.food && data_.isSFXOn) {
                if (const char* sound = foodSound(s.food->type()); sound && random.next() < kSoundChance)
                    sounds.playSound(sound);
            }
            if (s.mate && data_.isSFXOn && s.mate->mateTime() > 0 && random.next() < kSoundChance)
                sounds.playSound("RavenNest" +
                                 std::to_string(std::max(1, engine::randomInt1(random.next(), 3))));
            p.x -= scroll;
            if (s.food) {
                s.food->startParticle();
                const double swing = std::cos(t * kSwingRate);
                if (s.food->type() == Food::BUTTERFLY) {
                    // y is computed from the clock rather than added to, so the hover cannot
                    // drift.
                    p.y = kHoverY + swing * kHoverAmplitude;
                } else if (s.food->type() >= 3 && s.food->movementSpeed() != 0) {
                    // The pacing comes on top of the scroll: movementSpeed 4 and swing 0.6 give
                    // 2.4, rounded up to 3 pixels right, with direction 1.
                    const std::int32_t dx = engine::toInt32(std::ceil(swing * s.food->movementSpeed()));
                    s.food->setMovementDirection(dx > 0 ? 1 : dx < 0 ? -1 : 0);
                    p.x += dx;
                }
            }
            body->setPosition(p);
        }
        if (s.obstacle) PhysicsData::graphicsUpdate(*body);

        // At a centre of -width the right edge is already half a width past the screen's left
        // side, so nothing visible vanishes.
        if (p.x < -width) {
            // Logged first, while the graphic is still whole, because actorText reads it.
            if (logged) world_.logActor(GC::EVENT_OBJECT_DEPART, actorText(graphic));
            if (s.food) s.food->remove();
            if (s.mate) s.mate->remove();
            if (s.thermal) s.thermal->remove();
            if (auto* container = dynamic_cast<engine::DisplayObjectContainer*>(&graphic))
                container->removeChildren();
            graphic.removeFromParent();
            // The copied list still holds a shared pointer, so body stays valid after leaving the
            // space.
            space_.remove(*body);
        }
    }
    // Brings the graphics of all remaining bodies in line with their positions, including those
    // the loop skipped.
    for (const auto& body : space_.bodies())
        PhysicsData::graphicsUpdate(*body);
}

// Works on any graphic, hence the dynamic cast. The name tables are read with at(), so a type
// outside them throws instead of logging a wrong name.
std::string ObstacleAnimator::actorText(const engine::DisplayObject& graphic) {
    const auto* actor = dynamic_cast<const LoggedActor*>(&graphic);
    if (!actor) return {};
    std::string name;
    switch (actor->actorKind()) {
        // type2 is appended to the name without a separator, so variants of one obstacle type get
        // distinct names.
        case Kind::Obstacle:
            name = std::string(GC::ACTOR_OBSTACLES.at(static_cast<std::size_t>(actor->type()))) +
                   std::to_string(actor->type2());
            break;
        case Kind::Food:
            name = std::string(GC::ACTOR_FOOD.at(static_cast<std::size_t>(actor->type())));
            break;
        case Kind::Mate:
            name = std::string(GC::ACTOR_MATE);
            break;
        case Kind::Thermal:
            name = std::string(GC::ACTOR_THERMAL);
            break;
        case Kind::Cat:
            name = std::string(GC::ACTOR_CAT);
            break;
    }
    std::string text = "ActorID=" + name + "|InstanceID=" + std::to_string(actor->id());
    // Only obstacles of type 0 carry the billboard field.
    if (actor->actorKind() == Kind::Obstacle && actor->type() == 0)
        text += "|Billboard=" + static_cast<const Obstacles*>(actor)->addArtName();
    return text;
}

// Obstacles hold nothing to take off the clock, and cats are left out by scrolledOf. The live list
// is walked here, so the calls inside must not add or remove bodies.
void ObstacleAnimator::offClock() {
    for (const auto& body : space_.bodies()) {
        const BodyUserData* data = PhysicsData::userData(*body);
        if (!data) continue;
        const Scrolled s = scrolledOf(data->graphic.get(), data->actor);
        if (s.food) s.food->remove(false);
        if (s.mate) s.mate->remove();
        if (s.thermal) s.thermal->remove();
    }
}

// Counterpart of offClock: it walks the same kinds of actor, so a kind added to one loop belongs
// in the other too.
void ObstacleAnimator::onClock() {
    for (const auto& body : space_.bodies()) {
        const BodyUserData* data = PhysicsData::userData(*body);
        if (!data) continue;
        const Scrolled s = scrolledOf(data->graphic.get(), data->actor);
        if (s.food) s.food->resume();
        if (s.mate) s.mate->resume();
        if (s.thermal) s.thermal->resume();
    }
}

}  // namespace nimbrel::ingame
