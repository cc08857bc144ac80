/*
 * Places obstacles, food, cats, mates and thermals ahead of the raven, and changes their frequency
 * with the distance flown. calculateRates blends start and end values from Data into the current
 * rates; initObject adds up the scroll of each call and, once a drawn gap is reached, passes one
 * weighted pick to createObstacle or createFood. An obstacle may bring a companion: a billboard a
 * mate, a bush a cat, a house a thermal, a tree a nest. Ids come from counters kept in Data. The
 * containers must be set before the first spawn.
 */
#include "src/screens/ingame/Spawner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/Game.h"
#include "src/GameConstants.h"
#include "src/PhysicsData.h"
#include "src/objects/Cat.h"
#include "src/objects/Food.h"
#include "src/objects/GameBackground.h"
#include "src/objects/Mate.h"
#include "src/objects/Obstacles.h"
#include "src/objects/Soaring.h"
#include "src/screens/ingame/ListEntry.h"

namespace nimbrel::ingame {

namespace {
using GC = GameConstants;

constexpr double kSpawnX = 1668;     // stage width + 644
constexpr double kGroundBase = 845;  // obstacles stand on this line, less their art's height
// Base line for food. createFood shifts it by type, so a frog ends at 652 + 10 = 662, while flying
// insects and nests replace it.
constexpr double kFoodY = 652;
constexpr std::int32_t kThermalLead = 260;  // a thermal comes this far ahead of its house
enum ObstacleType { BILLBOARD = 0, BUSH = 1, GARBAGE_PILE = 2, HOUSE = 3, TREE = 4 };

// Index into a name table; an unknown type is a programming fault.
template <class Table>
std::string nameAt(const Table& table, std::int32_t type) {
    // createObstacle also depends on this check: it indexes other tables with the same type
    // straight afterwards.
    if (type < 0 || static_cast<std::size_t>(type) >= table.size())
        throw std::out_of_range("spawner: no object type " + std::to_string(type));
    return std::string(table[static_cast<std::size_t>(type)]);
}

// Missing counters start at 0 and callers increment before reading, so the first id is 1. The
// reference holds only until the vector grows again, so it must be used at once.
std::int32_t& counterOf(std::vector<std::int32_t>& counters, std::size_t index) {
    if (counters.size() <= index) counters.resize(index + 1, 0);
    return counters[index];
}
}  // namespace

Spawner::Spawner(Data& data, engine::AnimationClock& clock, engine::Random& random,
                 engine::PhysicsSpace& space, World& world)
    : data_(data), clock_(clock), random_(random), space_(space), world_(world) {}

void Spawner::setContainers(std::shared_ptr<engine::DisplayObjectContainer> objects,
                            std::shared_ptr<engine::DisplayObjectContainer> obstacles) {
    objectContainer_ = std::move(objects);
    obstacleContainer_ = std::move(obstacles);
}

void Spawner::calculateRates(double pixelDistance) {
    // Runs from 0 at the start to 1 at distanceForMaxDifficulty and then stays there. With a start
    // of 10 and an end of 30, half that distance gives 10 + 20 * 0.5 = 20.
    const double d = std::min(1.0, pixelDistance / data_.distanceForMaxDifficulty);
    const auto ramp = [d](double start, double end) { return start + (end - start) * d; };
    curCatRate_ = ramp(data_.catSpawn, data_.catEndSpawn);
    curFoodRate_ = ramp(data_.foodRate, data_.foodEndRate);
    curObstacleRate_ = ramp(data_.obstacleRate, data_.obstacleEndRate);
    curMinDistance_ = ramp(data_.minDistance, data_.minEndDistance);
    curMaxDistance_ = ramp(data_.maxDistance, data_.maxEndDistance);
    curObstacleWeights_.resize(data_.obstacleWeights.size());
    // Start and end weights are paired by index, so both lists must keep their types in the same
    // order.
    for (std::size_t i = 0; i < data_.obstacleWeights.size(); ++i)
        curObstacleWeights_[i] =
            ramp(listEntry(data_.obstacleWeights, int(i)), listEntry(data_.obstacleEndWeights, int(i)));
    curFoodWeights_.resize(data_.foodWeights.size());
    for (std::size_t i = 0; i < data_.foodWeights.size(); ++i)
        curFoodWeights_[i] =
            ramp(listEntry(data_.foodWeights, int(i)), listEntry(data_.foodEndWeights, int(i)));
    curNestRate_ = ramp(data_.nestSpawnRate, data_.nestEndRate);
    curMateRate_ = ramp(data_.mateSpawn, data_.mateEndSpawn);
}

void Spawner::initObject() {
    auto& random = random_;
    // Drawn anew on each call, not once per gap. With a minimum of 300 and a maximum of 700, a
    // draw of 0.5 gives 200 + 300 = 500. A count below the minimum cannot pass.
    const double threshold =
        std::floor(random.next() * (curMaxDistance_ - curMinDistance_)) + curMinDistance_;
    if (obstacleGapCount_ < threshold) {
        // Rounding the step up makes even a scroll of 0.2 count as 1, so slow movement still
        // brings the next object closer.
        obstacleGapCount_ = engine::toInt32(obstacleGapCount_ + std::ceil(world_.scrollStep()));
        return;
    }
    // Before the first calculateRates both distances are 0, so the threshold is 0 and a count of 0
    // gets this far; nothing may spawn then.
    if (obstacleGapCount_ == 0) return;
    obstacleGapCount_ = 0;
    // Taken from the end value of the ramp, so the hold-back does not change with the current
    // difficulty.
    const std::int32_t holdBack = engine::toInt32(data_.minEndDistance);
    // The two rates act as shares of their sum. With food at 30 and obstacles at 70, a draw of 0.6
    // gives 60 and an obstacle, a draw of 0.8 gives 80 and food.
    if (random.next() * (curFoodRate_ + curObstacleRate_) < curObstacleRate_)
        createObstacle(Game::randomIndexByWeights(curObstacleWeights_, random), holdBack);
    else
        createFood(Game::randomIndexByWeights(curFoodWeights_, random), holdBack);
}

bool Spawner::chance(double percent) {
    // The comparison is strict, so 0 percent never succeeds; at 25 percent a draw of 0.2 does and
    // 0.25 does not.
    return random_.next() * 100 < percent;
}

std::shared_ptr<engine::PhysicsBody> Spawner::addActor(const std::string& bodyName,
                                                       std::shared_ptr<engine::DisplayObject> graphic,
                                                       engine::DisplayObjectContainer& container) {
    // The body must be made before the graphic is moved into the container, which leaves the
    // pointer empty. The body joins the space unplaced, so each caller sets its position
    // afterwards.
    auto body = PhysicsData::createBody(bodyName, graphic);
    container.addChild(std::move(graphic));
    space_.add(body);
    return body;
}

void Spawner::createObstacle(std::int32_t type, std::int32_t distance, bool isStatic, bool isTut) {
    const std::string physicsName = nameAt(GC::obstaclePhysicsName, type);
    const int variants = GC::obstacleCount[static_cast<std::size_t>(type)];
    // A draw of exactly 0 would give variant 0, which has no art: it counts as the first.
    const std::int32_t v = isStatic ? 2 : std::max(1, engine::randomInt1(random_.next(), variants));
    if (data_.instanceIDObstacle.size() <= static_cast<std::size_t>(type))
        data_.instanceIDObstacle.resize(static_cast<std::size_t>(type) + 1);
    // Ids count separately for each type and variant, and the landing and obstacle parts of one
    // object share the same id.
    const std::int32_t id = ++counterOf(data_.instanceIDObstacle[static_cast<std::size_t>(type)],
                                        static_cast<std::size_t>(v - 1));
    const std::string variant = std::to_string(v);
    auto& clock = clock_;

    // The landing part, drawn behind the obstacle part.
    if (type == TREE || type == HOUSE || type == BILLBOARD) {
        auto landing = std::make_shared<Obstacles>(data_, clock, type, v, distance, isStatic, "landing");
        landing->setId(id);
        double x = kSpawnX, y = 0;
        std::string name;
        // Both tables need one entry per tree variant. Variant 2 lands at x 1668 - 15 = 1653, y
        // 440 + 5 = 445; in the tutorial, whose x overrides the static one, at x 450 - 15 = 435.
        if (type == TREE) {
            name = "tree_0" + variant + "_branch";
            if (isStatic) x = 30;
            if (isTut) x = 450;
            static constexpr double ys[] = {400, 440, 480}, dxs[] = {65, -15, -40};
            y = ys[v - 1] + 5;
            x += dxs[v - 1];
        } else if (type == HOUSE) {
            name = "house_0" + variant + "_landing";
            static constexpr double ys[] = {362, 341, 434, 376, 451}, dxs[] = {-10, -1, 0, 0, -29};
            y = ys[v - 1] + 10;
            x += dxs[v - 1];
        } else {
            // One landing body serves the billboard whatever its variant, so the name carries no
            // number.
            name = "billboad_landing";
            x = isTut ? 650 : 1667;
            y = 362;
        }
        addActor(name, landing, *obstacleContainer_)->setPosition({x, y});
    }

    // The obstacle part, with its companions.
    auto obstacle = std::make_shared<Obstacles>(data_, clock, type, v, distance, isStatic, "obstacle", isTut);
    obstacle->setId(id);
    // Does not use addActor, because this body enters the space only after its position is known.
    auto body = PhysicsData::createBody(physicsName + variant, obstacle);
    obstacleContainer_->addChild(obstacle);
    double x = kSpawnX;
    if (isStatic) x = 50;
    if (isTut) x = 450;
    // Read after addChild, since joining the container makes the art that gives the height.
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
            if (chance(data_.soaringRate)) createSoaring(distance);
            // A fixed height replaces the one derived from the art: variant 3 ends at 520 + 40 +
            // 10 = 570, variant 5 at 580, the others at 530.
            y = 520;
            if (v == 3) y += 40;
            if (v == 5) y += 50;
            y += 10;
            break;
        case TREE:
            // The tree's body has no position yet, so x is passed separately; the body only serves
            // to find the tree's graphic.
            if (!isStatic && chance(curNestRate_)) createFood(Food::NEST, distance, x, body.get());
            y = 580;
            break;
        default:
            break;
    }
    body->setPosition({x, y});
    space_.add(body);
    // Covers the whole space, so the landing part and companions placed above are brought up to
    // date together with the obstacle.
    for (const auto& b : space_.bodies())
        PhysicsData::graphicsUpdate(*b);
}

void Spawner::createFood(std::int32_t type, std::int32_t distance, double trunkX,
                         const engine::PhysicsBody* trunkBody, bool isTut) {
    const std::string physicsName = nameAt(GC::foodPhysicsName, type);
    // Types 0 to 2 get no movement, and the movement list is not consulted for them.
    const double movement = type >= 3 ? listEntry(data_.foodMovement, type) : 0;
    auto food = std::make_shared<Food>(clock_, type, distance, listEntry(data_.energyByFood, type),
                                       engine::toInt32(listEntry(data_.timeToEatFood, type)), movement);
    food->setRandom(&random_);
    food->setId(++counterOf(data_.instanceIDFood, static_cast<std::size_t>(type)));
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
            // A draw of 0.5 gives 175 + 100 = 275; heights run from 100 to 450.
            y = std::ceil(random_.next() * 350) + 100;
            break;
        case Food::NEST: {
            // Without a trunk body, or when its graphic is not an Obstacles, the nest takes the
            // layout of variant 1.
            const auto* data = trunkBody ? PhysicsData::userData(*trunkBody) : nullptr;
            const auto* tree = data ? dynamic_cast<const Obstacles*>(data->graphic.get()) : nullptr;
            const std::int32_t v = tree ? tree->type2() : 1;
            // For a trunk at 1668, variant 1 puts the nest at 1561, variant 2 at 1778 and variant
            // 3 at 1758.
            x = v == 1 ? trunkX - 107 : v == 2 ? trunkX + 110 : trunkX + 90;
            y = v == 3 ? 449 : 402;
            break;
        }
        default:
            break;
    }
    if (isTut) {
        // The position depends on the step already on show, so the step number must be set before
        // the food is made. Other steps keep the x chosen above.
        const std::uint32_t scenario = world_.tutorialScenario();
        if (scenario == 15) x = 725;
        if (scenario == 16) x = 261;
        food->startParticle();
    }
    body->setPosition({x, y});
}

void Spawner::createMate(std::int32_t distance, double x) {
    auto mate = std::make_shared<Mate>(data_, clock_, distance);
    mate->setId(++data_.instanceIDMate);
    addActor("raven_hop_v2_L_0001", mate, *objectContainer_)->setPosition({x, 340});
}

void Spawner::createSoaring(std::int32_t distance) {
    auto thermal = std::make_shared<Soaring>(clock_, distance - kThermalLead);
    thermal->setId(++data_.instanceIDSoaring);
    addActor("Thermal", thermal, *objectContainer_)->setPosition({kSpawnX, 450});
}

void Spawner::createCat(double distance) {
    auto cat = std::make_shared<Cat>(data_, clock_, distance);
    cat->setId(++data_.instanceIDCat);
    auto body = addActor("Cat", cat, *objectContainer_);
    body->setPosition({kSpawnX, 650});
    // Handed over last, so the cat animator receives a body that is already placed and in the
    // space.
    world_.addCat(body);
}

}  // namespace nimbrel::ingame
