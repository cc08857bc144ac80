// The spawner: when the next object comes up ahead of the raven, what it is, and where its
// bodies and graphics go. Every object of normal play starts right of the screen at the spawn
// point and waits there for its hold-back distance (the obstacle animator counts it down).

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/Game.h"
#include "src/GameConstants.h"
#include "src/PhysicsData.h"
#include "src/layers/TutLayer.h"
#include "src/objects/Cat.h"
#include "src/objects/Food.h"
#include "src/objects/GameBackground.h"
#include "src/objects/Mate.h"
#include "src/objects/Obstacles.h"
#include "src/objects/Soaring.h"
#include "src/screens/InGame.h"

namespace nimbrel {

namespace {
using GC = GameConstants;

// With these numbers the stage is 1024 wide, so a body placed at kSpawnX starts 644 beyond the
// right edge.
constexpr double kSpawnX = 1668;     // stage width + 644
constexpr double kGroundBase = 845;  // obstacles stand on this line, less their art's height
constexpr double kFoodY = 652;
constexpr std::int32_t kThermalLead = 260;  // a thermal comes this far ahead of its house
enum ObstacleType { BILLBOARD = 0, BUSH = 1, GARBAGE_PILE = 2, HOUSE = 3, TREE = 4 };

// Index into a name table; an unknown type is a programming fault.
template <class Table>
std::string nameAt(const Table& table, std::int32_t type) {
    // The negative test comes first because the cast to size_t would turn -1 into a huge index.
    // Throwing here stops a bad type before createObstacle uses it to index obstacleCount
    // unchecked.
    if (type < 0 || static_cast<std::size_t>(type) >= table.size())
        throw std::out_of_range("spawner: no object type " + std::to_string(type));
    return std::string(table[static_cast<std::size_t>(type)]);
}

// Grows the table on demand with zeros, so a type or variant seen for the first time starts from
// 0. The reference points into the vector and is invalid once that vector grows again, so use it
// at once, as the callers do.
std::int32_t& counterOf(std::vector<std::int32_t>& counters, std::size_t index) {
    if (counters.size() <= index) counters.resize(index + 1, 0);
    return counters[index];
}
}  // namespace

// Runs the gap between spawns. The threshold is drawn anew on each call, so a spawn grows likelier
// as the count rises through the range. With a minimum of 100 and a maximum of 300, thresholds run
// from 100 to 299, and a count of 200 meets about half of them.
void InGame::initObject() {
    auto& random = app_.random();
    const double threshold =
        std::floor(random.next() * (curMaxDistance_ - curMinDistance_)) + curMinDistance_;
    if (obstacleGapCount_ < threshold) {
        // Rounding up means that any positive speed moves the count by at least 1, so a very slow
        // scroll still reaches a spawn.
        obstacleGapCount_ = engine::toInt32(obstacleGapCount_ + std::ceil(bg_->speed() * frameFactor()));
        return;
    }
    // A count of 0 gets here only when the threshold is 0 or less. Nothing has scrolled by since
    // the last spawn, so nothing is made, which keeps objects from piling up at the spawn point.
    if (obstacleGapCount_ == 0) return;
    obstacleGapCount_ = 0;
    const std::int32_t holdBack = engine::toInt32(Data::minEndDistance);
    // The two rates share one draw in proportion: an obstacle rate of 1 and a food rate of 3 give
    // an obstacle for draws below 0.25. If both are 0 the test fails and food is chosen. A second
    // use of the generator then picks the type by weight.
    if (random.next() * (curFoodRate_ + curObstacleRate_) < curObstacleRate_)
        createObstacle(Game::randomIndexByWeights(curObstacleWeights_, random), holdBack);
    else
        createFood(Game::randomIndexByWeights(curFoodWeights_, random), holdBack);
}

void InGame::spawnObstacle(std::int32_t type, std::int32_t distance, bool isStatic, bool isTut) {
    createObstacle(type, distance, isStatic, isTut);
}

void InGame::spawnFood(std::int32_t type, std::int32_t distance, bool isTut) {
    createFood(type, distance, 0, nullptr, isTut);
}

// Uses up one random draw per call: 25 passes for draws below 0.25, and 0 does not pass. Where
// callers test a flag before calling it, a false flag also saves the draw.
bool InGame::chance(double percent) {
    return app_.random().next() * 100 < percent;
}

std::shared_ptr<engine::PhysicsBody> InGame::addActor(const std::string& bodyName,
                                                      std::shared_ptr<engine::DisplayObject> graphic,
                                                      engine::DisplayObjectContainer& container) {
    // The body must be made before the graphic is moved into the container, since the pointer is
    // empty after the move. The body joins the space without a position, so the caller has to set
    // one straight away.
    auto body = PhysicsData::createBody(bodyName, graphic);
    container.addChild(std::move(graphic));
    space_.add(body);
    return body;
}

// Builds one obstacle from up to two bodies, a landing and the obstacle itself, and may add a
// companion by chance. Variants count from 1, and a static obstacle is fixed at variant 2, so its
// type needs at least two. When isStatic and isTut are both set, the tutorial position wins.
void InGame::createObstacle(std::int32_t type, std::int32_t distance, bool isStatic, bool isTut) {
    const std::string physicsName = nameAt(GC::obstaclePhysicsName, type);
    const int variants = GC::obstacleCount[static_cast<std::size_t>(type)];
    // A draw of exactly 0 would give variant 0, which has no art: it counts as the first.
    const std::int32_t v = isStatic ? 2 : std::max(1, engine::randomInt1(app_.random().next(), variants));
    if (Data::instanceIDObstacle.size() <= static_cast<std::size_t>(type))
        Data::instanceIDObstacle.resize(static_cast<std::size_t>(type) + 1);
    // Ids are counted per type and variant and start at 1. The landing and the obstacle part get
    // the same id, which ties the pair together.
    const std::int32_t id = ++counterOf(Data::instanceIDObstacle[static_cast<std::size_t>(type)],
                                        static_cast<std::size_t>(v - 1));
    const std::string variant = std::to_string(v);
    auto& clock = app_.animationClock();

    // The landing part, drawn behind the obstacle part.
    if (type == TREE || type == HOUSE || type == BILLBOARD) {
        auto landing = std::make_shared<Obstacles>(clock, type, v, distance, isStatic, "landing");
        landing->setId(id);
        double x = kSpawnX, y = 0;
        std::string name;
        if (type == TREE) {
            name = "tree_0" + variant + "_branch";
            if (isStatic) x = 30;
            if (isTut) x = 450;
            // Indexed by variant - 1, so the tree count in obstacleCount must not exceed three
            // without new entries here. Variant 1 in normal play lands at x 1668 + 65 = 1733 and y
            // 400 + 5 = 405.
            static constexpr double ys[] = {400, 440, 480}, dxs[] = {65, -15, -40};
            y = ys[v - 1] + 5;
            x += dxs[v - 1];
        } else if (type == HOUSE) {
            name = "house_0" + variant + "_landing";
            // The same rule holds for houses, with five entries: variant 5 puts its landing at x
            // 1639, y 461.
            static constexpr double ys[] = {362, 341, 434, 376, 451}, dxs[] = {-10, -1, 0, 0, -29};
            y = ys[v - 1] + 10;
            x += dxs[v - 1];
        } else {
            name = "billboad_landing";
            x = isTut ? 650 : 1667;
            y = 362;
        }
        addActor(name, landing, *obstacleContainer_)->setPosition({x, y});
    }

    // The obstacle part, with its companions.
    auto obstacle = std::make_shared<Obstacles>(clock, type, v, distance, isStatic, "obstacle", isTut);
    obstacle->setId(id);
    // addActor is not used here because the body enters the space only after the switch has made
    // its companions and worked out its position.
    auto body = PhysicsData::createBody(physicsName + variant, obstacle);
    obstacleContainer_->addChild(obstacle);
    double x = kSpawnX;
    if (isStatic) x = 50;
    if (isTut) x = 450;
    // Stands the art on the ground line: a height of 300 gives y 545. Houses and trees replace
    // this with fixed values below.
    double y = kGroundBase - obstacle->height();
    switch (type) {
        case BILLBOARD:
            if (isTut) x = 650;
            if (!isTut && chance(curMateRate_)) createMate(distance, x);
            break;
        case BUSH:
            y += 15;
            if (!isStatic && chance(curCatRate_)) createCat(distance);
            break;
        case GARBAGE_PILE:
            y -= 80;
            if (v == 1) y += 25;
            break;
        case HOUSE:
            if (chance(Data::soaringRate)) createSoaring(distance);
            // Variant 3 ends at 570, variant 5 at 580 and the others at 530.
            y = 520;
            if (v == 3) y += 40;
            if (v == 5) y += 50;
            y += 10;
            break;
        case TREE:
            // The trunk's body has no position yet, so x is passed beside it. The body itself is
            // passed only so that createFood can read the tree's variant from its graphic.
            if (!isStatic && chance(curNestRate_)) createFood(Food::NEST, distance, x, body.get());
            y = 580;
            break;
        default:
            break;
    }
    body->setPosition({x, y});
    space_.add(body);
    // Brings the drawings in line with their bodies. The sweep covers the whole space because the
    // landing and any companion were positioned without an update of their own.
    for (const auto& b : space_.bodies())
        PhysicsData::graphicsUpdate(*b);
}

// Makes one food item with an id counted per type. Movement applies from type 3 upwards, and lower
// types stay still. The body is added first and positioned at the end, once the type and the
// tutorial step have settled x and y.
void InGame::createFood(std::int32_t type, std::int32_t distance, double trunkX,
                        const engine::PhysicsBody* trunkBody, bool isTut) {
    const std::string physicsName = nameAt(GC::foodPhysicsName, type);
    const double movement = type >= 3 ? entry(Data::foodMovement, type) : 0;
    auto food = std::make_shared<Food>(app_.animationClock(), type, distance, entry(Data::energyByFood, type),
                                       engine::toInt32(entry(Data::timeToEatFood, type)), movement);
    food->setRandom(&app_.random());
    food->setId(++counterOf(Data::instanceIDFood, static_cast<std::size_t>(type)));
    auto body = addActor(physicsName, food, *objectContainer_);
    double x = kSpawnX, y = kFoodY;
    switch (type) {
        case 0:  // carrion 1
        case 1:  // carrion 2
        case 2:  // garbage
        case 8:  // spider
            y += 3;
            break;
        case 4:  // lizard
            y += 14;
            break;
        case 5:  // frog
            y += 10;
            break;
        case 6:  // butterfly
        case 7:  // dragonfly
            // Flying food gets a random height from 100 to 450; a draw of 0.5 gives 275.
            y = std::ceil(app_.random().next() * 350) + 100;
            break;
        case Food::NEST: {
            // Both lookups can come back null, and the nest is then placed as for variant 1.
            // Beside a trunk at 1668 the nest's x is 1561, 1778 or 1758 for variants 1, 2 and 3.
            const auto* data = trunkBody ? PhysicsData::userData(*trunkBody) : nullptr;
            const auto* tree = data ? dynamic_cast<const Obstacles*>(data->graphic.get()) : nullptr;
            const std::int32_t v = tree ? tree->type2() : 1;
            x = v == 1 ? trunkX - 107 : v == 2 ? trunkX + 110 : trunkX + 90;
            y = v == 3 ? 449 : 402;
            break;
        }
        default:
            break;
    }
    if (isTut) {
        // Without a tutorial layer the step counts as 0, which matches neither fixed place, so the
        // food keeps the x chosen above.
        const std::uint32_t scenario = tutLayer_ ? tutLayer_->seqNo() : 0;
        if (scenario == 15) x = 725;
        if (scenario == 16) x = 261;
        food->startParticle();
    }
    body->setPosition({x, y});
}

void InGame::createMate(std::int32_t distance, double x) {
    auto mate = std::make_shared<Mate>(app_.animationClock(), distance);
    mate->setId(++Data::instanceIDMate);
    addActor("raven_hop_v2_L_0001", mate, *objectContainer_)->setPosition({x, 340});
}

void InGame::createSoaring(std::int32_t distance) {
    // A smaller hold-back releases the thermal sooner: a house held for 1000 has its thermal held
    // for 740.
    auto thermal = std::make_shared<Soaring>(app_.animationClock(), distance - kThermalLead);
    thermal->setId(++Data::instanceIDSoaring);
    addActor("Thermal", thermal, *objectContainer_)->setPosition({kSpawnX, 450});
}

void InGame::createCat(double distance) {
    auto cat = std::make_shared<Cat>(app_.animationClock(), distance);
    cat->setId(++Data::instanceIDCat);
    auto body = addActor("Cat", cat, *objectContainer_);
    body->setPosition({kSpawnX, 650});
    // Cats are listed in cats_ as well as in the space, so taking one out of play has to deal with
    // both.
    cats_.add(body);
}

}  // namespace nimbrel
