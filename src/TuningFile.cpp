#include "src/TuningFile.h"

#include <fstream>
#include <iostream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Numbers.h"
#include "src/Assets.h"
#include "src/Data.h"

namespace nimbrel {

namespace {

// The text of an element: all of its character data, in order.
std::string textOf(const pugi::xml_node& element) {
    std::string text;
    for (const pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
}

// Every element at a dotted path below `root`, in document order.
std::vector<pugi::xml_node> elementsAt(const pugi::xml_node& root, std::string_view path) {
    std::vector<pugi::xml_node> level{root};
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t dot = std::min(path.find('.', start), path.size());
        const std::string name(path.substr(start, dot - start));
        std::vector<pugi::xml_node> next;
        for (const pugi::xml_node& n : level) {
            for (const pugi::xml_node c : n.children(name.c_str()))
                next.push_back(c);
        }
        level = std::move(next);
        start = dot + 1;
    }
    return level;
}

// The texts of all matches joined with line breaks.
std::string joinedText(const pugi::xml_node& root, std::string_view path) {
    std::string joined;
    bool first = true;
    for (const pugi::xml_node& n : elementsAt(root, path)) {
        if (!first) joined += '\n';
        joined += textOf(n);
        first = false;
    }
    return joined;
}

// The texts of all matches without the white space around them.
std::string trimmedText(const pugi::xml_node& root, std::string_view path) {
    return std::string(engine::trimmed(joinedText(root, path)));
}

double real(const pugi::xml_node& root, std::string_view path) {
    return engine::toNumber(joinedText(root, path));
}

std::int32_t integer(const pugi::xml_node& root, std::string_view path) {
    return engine::toInt32(real(root, path));
}

Data::List list(const pugi::xml_node& root, std::string_view path) {
    const std::string joined = joinedText(root, path);
    Data::List entries;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = joined.find('\n', start);
        entries.push_back(joined.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return entries;
}

// A spawn list whose last entry is the nest's rate.
void splitNest(Data::List entries, Data::List& weights, double& nestRate) {
    nestRate = engine::toNumber(entries.back());
    entries.pop_back();
    weights = std::move(entries);
}

void fill(const pugi::xml_node& r) {
    Data::versionNo = real(r, "versionNo");
    Data::versionText = trimmedText(r, "versionNo");
    Data::maxEnergy = integer(r, "MaxEnergy");
    Data::parallax = list(r, "layerSpeeds.layer");
    Data::distanceForMaxDifficulty = real(r, "distanceForMaxDifficulty");
    Data::layerChangeProb = integer(r, "sceneryChange.changeRate");
    Data::layer3Weights = list(r, "sceneryChange.scenery");
    Data::obstacleWeights = list(r, "Objects.obstacleSpawnRate.startSpawnRateOfObstacle");
    Data::foodRate = real(r, "Objects.Food.StartFoodSpawnRate");
    Data::foodEndRate = real(r, "Objects.Food.EndFoodSpawnRate");
    Data::obstacleRate = real(r, "Objects.obstacleSpawnRate.StartObstacleSpawnRate");
    Data::obstacleEndRate = real(r, "Objects.obstacleSpawnRate.EndObstacleSpawnRate");
    splitNest(list(r, "Objects.Food.startSpawnRateOf"), Data::foodWeights, Data::nestSpawnRate);
    Data::obstacleEndWeights = list(r, "Objects.obstacleSpawnRate.endSpawnRateOfObstacle");
    splitNest(list(r, "Objects.Food.endSpawnRateOf"), Data::foodEndWeights, Data::nestEndRate);
    Data::foodMovement = list(r, "Objects.Food.MovementRateOf");
    Data::energyByFood = list(r, "Objects.Food.EnergyGainedForEating");
    Data::timeToEatFood = list(r, "Objects.Food.TimeRequiredForEating");
    Data::minDistance = real(r, "Objects.startObjectMinDistance");
    Data::minEndDistance = real(r, "Objects.endObjectMinDistance");
    Data::gravity = real(r, "Gravity");
    Data::maxDistance = real(r, "Objects.startObjectMaxDistance");
    Data::maxEndDistance = real(r, "Objects.endObjectMaxDistance");
    Data::maxSpeed = real(r, "maxFlightSpeed");
    Data::maxVisibleSpeed = real(r, "maxVisibleSpeed");
    Data::maxVerticleSpeed = real(r, "maxVerticleSpeed");
    Data::speedRangeLimits = list(r, "rangeLimits.SpeedRangeEnd");
    Data::soaringRate = real(r, "Thermal.ThermalSpawnRate");
    Data::soaringUplifts = list(r, "Thermal.ThermalVerticleLift");
    Data::friction = list(r, "frictionVariables.Friction");
    Data::glideThreshold = real(r, "glideThreshold");
    Data::horizontalFlapConstant = list(r, "rangeMultipliers.HorizontalSpeed.Flap.SpeedConstant");
    Data::horizontalGlideConstant = list(r, "rangeMultipliers.HorizontalSpeed.Glide.SpeedConstant");
    Data::verticleFlapConstant = list(r, "rangeMultipliers.VerticleSpeed.Flap.SpeedConstant");
    Data::verticleGlideConstant = list(r, "rangeMultipliers.VerticleSpeed.Glide.SpeedConstant");
    Data::horizontalFlapMultiplier = list(r, "rangeMultipliers.HorizontalSpeed.Flap.SpeedMultiplier");
    Data::horizontalGlideMultiplier = list(r, "rangeMultipliers.HorizontalSpeed.Glide.SpeedMultiplier");
    Data::verticleFlapMultiplier = list(r, "rangeMultipliers.VerticleSpeed.Flap.SpeedMultiplier");
    Data::verticleGlideMultiplier = list(r, "rangeMultipliers.VerticleSpeed.Glide.SpeedMultiplier");
    Data::groundHop = real(r, "GroundMovement.EnergyRequiredForHop");
    Data::groundWalkEnergy = real(r, "GroundMovement.EnergyRequiredForWalk");
    Data::hopDistance = real(r, "GroundMovement.SpeedConstant");
    Data::mateSpawn = real(r, "Mating.startSpawnRateOfMate");
    Data::mateEndSpawn = real(r, "Mating.endSpawnRateOfMate");
    Data::mateEnergy = real(r, "Mating.EnergyRequiredForMate");
    Data::timeForMate = real(r, "Mating.TimeRequiredForForMate");
    Data::windDelay = real(r, "Wind.WindDelay") * 1000;  // seconds in the file
    Data::windDuration = real(r, "Wind.WindDuration");
    Data::windIncreaseRate = real(r, "Wind.WindIncreaseRate");
    Data::maxWindSpeed = real(r, "Wind.MaxWindSpeed");
    Data::windMultipliers = list(r, "Wind.WindMultiplers.WindMultiplerFor");
    Data::windVerticleMultipliers = list(r, "Wind.WindMultiplierVerticle.WindMultiplerFor");
    Data::energyAtRest = real(r, "Energy.EnergyAtRest");
    Data::energyAtGlide = list(r, "Energy.EnergyAtGlide.EnergyDissipation");
    Data::energyAtFlap = list(r, "Energy.EnergyAtFlap.EnergyDissipation");
    Data::frictionOnGround = real(r, "frictionVariables.FrictionOnGround");
    Data::maxLandingSpeed = real(r, "MinimumSpeedRequiredForLanding");
    Data::damageMultiplier = real(r, "DamageOnGroundMultiplier");
    Data::collisionDamage = real(r, "DamageOnObstacleMultiplier");
    Data::catAttackDmg = real(r, "Cat.CatDamageForAttack");
    Data::catPounceDmg = real(r, "Cat.CatDamageForPounce");
    Data::catRange = real(r, "Cat.CatAttackRange");
    Data::catMovement = real(r, "Cat.MovementRateOfCat");
    Data::catSpawn = real(r, "Cat.startSpawnRateOfCat");
    Data::catEndSpawn = real(r, "Cat.endSpawnRateOfCat");
}

}  // namespace

bool TuningFile::apply(std::string_view xmlText) {
    try {
        pugi::xml_document doc;
        if (!doc.load_buffer(xmlText.data(), xmlText.size())) return false;
        // Well-formed means exactly one root element (the parser itself tolerates more).
        int roots = 0;
        for (const pugi::xml_node n : doc.children())
            roots += n.type() == pugi::node_element;
        if (roots != 1) return false;
        const pugi::xml_node root = doc.document_element();
        fill(root);
        return true;
    } catch (const std::exception&) {
        // The reading is guarded as a whole: what was filled stays, the rest keeps defaults.
        return false;
    }
}

std::filesystem::path TuningFile::shippedFile() {
    return Assets::directory() / "Data.xml";
}

std::unique_ptr<engine::Timer> TuningFile::request(engine::Application& app, std::filesystem::path file,
                                                   std::function<void()> built) {
    auto timer =
        std::make_unique<engine::Timer>(app.timers(), 0, [file = std::move(file), built = std::move(built)] {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::cerr << "nimbrel: cannot read the tuning file " << file.string() << '\n';
                return;
            }
            std::ostringstream text;
            text << in.rdbuf();
            // The screen is built either way; a file that cannot be read whole is said once, so a
            // study does not play on defaults without knowing.
            if (!apply(text.str()))
                std::cerr << "nimbrel: the tuning file " << file.string()
                          << " is not well-formed XML; values after the fault keep their defaults\n";
            built();
        });
    timer->start();
    return timer;
}

}  // namespace nimbrel
