/*
 * Reads the XML tuning text into the fields of Data. Values are found by dotted element paths:
 * elementsAt collects the matches, joinedText makes one text of them, and real, integer and list
 * convert that text. The function fill applies this to each field in turn, and apply wraps it with
 * parsing and a guard against exceptions. For the running game, request does the file reading
 * inside a timer callback and then calls the given function to carry on.
 */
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
        // Takes direct text and CDATA children only, so the text inside nested elements is left
        // out.
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
}

// Every element at a dotted path below `root`, in document order.
std::vector<pugi::xml_node> elementsAt(const pugi::xml_node& root, std::string_view path) {
    // The walk starts with the root itself, so paths leave out the root's name. Each round
    // replaces the level with all matching children of all its nodes: "layerSpeeds.layer" first
    // gathers every layerSpeeds, then every layer in any of them. A name that matches nothing
    // empties the level, and the result stays empty.
    std::vector<pugi::xml_node> level{root};
    std::size_t start = 0;
    while (start <= path.size()) {
        // The min turns "not found" into the end of the path, so the last name is handled like the
        // others. For "a.b" the dots fall at 1 and 3, start goes 0, 2, 4, and 4 is past the size
        // of 3, which ends the loop.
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
    // A flag rather than a test for empty text: an empty first element must still be followed by a
    // line break, or the later entries would move up one place in list().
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
    // Several matches are converted as one joined text, not added up, and a path without a match
    // passes on an empty text.
    return engine::toNumber(joinedText(root, path));
}

std::int32_t integer(const pugi::xml_node& root, std::string_view path) {
    return engine::toInt32(real(root, path));
}

Data::List list(const pugi::xml_node& root, std::string_view path) {
    // Splits the joined text again at its line breaks: "3\n5" gives "3" and "5". A path without a
    // match gives one empty entry, so the result is never empty. A line break inside an element's
    // own text also splits it.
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
    // Relies on list() never returning an empty list, since back() and pop_back() need an entry.
    // From "4", "2", "1" the rate becomes 1 and the weights keep "4" and "2".
    nestRate = engine::toNumber(entries.back());
    entries.pop_back();
    weights = std::move(entries);
}

// Fields are written straight into d as they are read, so an exception part way leaves the earlier
// ones changed. The paths must match the file letter for letter, odd spellings included.
void fill(const pugi::xml_node& r, Data& d) {
    d.versionNo = real(r, "versionNo");
    // Read a second time as text, to keep the version as it is written in the file, which the
    // number may not.
    d.versionText = trimmedText(r, "versionNo");
    d.maxEnergy = integer(r, "MaxEnergy");
    // List entries stay text and are known only by their position, so the order of elements in the
    // file matters.
    d.parallax = list(r, "layerSpeeds.layer");
    d.distanceForMaxDifficulty = real(r, "distanceForMaxDifficulty");
    d.layerChangeProb = integer(r, "sceneryChange.changeRate");
    d.layer3Weights = list(r, "sceneryChange.scenery");
    d.obstacleWeights = list(r, "Objects.obstacleSpawnRate.startSpawnRateOfObstacle");
    d.foodRate = real(r, "Objects.Food.StartFoodSpawnRate");
    d.foodEndRate = real(r, "Objects.Food.EndFoodSpawnRate");
    d.obstacleRate = real(r, "Objects.obstacleSpawnRate.StartObstacleSpawnRate");
    d.obstacleEndRate = real(r, "Objects.obstacleSpawnRate.EndObstacleSpawnRate");
    // The nest's rate has to be the last matching element in the file, here and in the end rates
    // below.
    splitNest(list(r, "Objects.Food.startSpawnRateOf"), d.foodWeights, d.nestSpawnRate);
    d.obstacleEndWeights = list(r, "Objects.obstacleSpawnRate.endSpawnRateOfObstacle");
    splitNest(list(r, "Objects.Food.endSpawnRateOf"), d.foodEndWeights, d.nestEndRate);
    d.foodMovement = list(r, "Objects.Food.MovementRateOf");
    d.energyByFood = list(r, "Objects.Food.EnergyGainedForEating");
    d.timeToEatFood = list(r, "Objects.Food.TimeRequiredForEating");
    d.minDistance = real(r, "Objects.startObjectMinDistance");
    d.minEndDistance = real(r, "Objects.endObjectMinDistance");
    d.gravity = real(r, "Gravity");
    d.maxDistance = real(r, "Objects.startObjectMaxDistance");
    d.maxEndDistance = real(r, "Objects.endObjectMaxDistance");
    d.maxSpeed = real(r, "maxFlightSpeed");
    d.maxVisibleSpeed = real(r, "maxVisibleSpeed");
    d.maxVerticleSpeed = real(r, "maxVerticleSpeed");
    d.speedRangeLimits = list(r, "rangeLimits.SpeedRangeEnd");
    d.soaringRate = real(r, "Thermal.ThermalSpawnRate");
    d.soaringUplifts = list(r, "Thermal.ThermalVerticleLift");
    d.friction = list(r, "frictionVariables.Friction");
    d.glideThreshold = real(r, "glideThreshold");
    d.horizontalFlapConstant = list(r, "rangeMultipliers.HorizontalSpeed.Flap.SpeedConstant");
    d.horizontalGlideConstant = list(r, "rangeMultipliers.HorizontalSpeed.Glide.SpeedConstant");
    d.verticleFlapConstant = list(r, "rangeMultipliers.VerticleSpeed.Flap.SpeedConstant");
    d.verticleGlideConstant = list(r, "rangeMultipliers.VerticleSpeed.Glide.SpeedConstant");
    d.horizontalFlapMultiplier = list(r, "rangeMultipliers.HorizontalSpeed.Flap.SpeedMultiplier");
    d.horizontalGlideMultiplier = list(r, "rangeMultipliers.HorizontalSpeed.Glide.SpeedMultiplier");
    d.verticleFlapMultiplier = list(r, "rangeMultipliers.VerticleSpeed.Flap.SpeedMultiplier");
    d.verticleGlideMultiplier = list(r, "rangeMultipliers.VerticleSpeed.Glide.SpeedMultiplier");
    d.groundHop = real(r, "GroundMovement.EnergyRequiredForHop");
    d.groundWalkEnergy = real(r, "GroundMovement.EnergyRequiredForWalk");
    d.hopDistance = real(r, "GroundMovement.SpeedConstant");
    d.mateSpawn = real(r, "Mating.startSpawnRateOfMate");
    d.mateEndSpawn = real(r, "Mating.endSpawnRateOfMate");
    d.mateEnergy = real(r, "Mating.EnergyRequiredForMate");
    d.timeForMate = real(r, "Mating.TimeRequiredForForMate");
    // A delay of 2 in the file is stored as 2000, while the duration on the next line is stored
    // unscaled.
    d.windDelay = real(r, "Wind.WindDelay") * 1000;  // seconds in the file
    d.windDuration = real(r, "Wind.WindDuration");
    d.windIncreaseRate = real(r, "Wind.WindIncreaseRate");
    d.maxWindSpeed = real(r, "Wind.MaxWindSpeed");
    d.windMultipliers = list(r, "Wind.WindMultiplers.WindMultiplerFor");
    d.windVerticleMultipliers = list(r, "Wind.WindMultiplierVerticle.WindMultiplerFor");
    d.energyAtRest = real(r, "Energy.EnergyAtRest");
    d.energyAtGlide = list(r, "Energy.EnergyAtGlide.EnergyDissipation");
    d.energyAtFlap = list(r, "Energy.EnergyAtFlap.EnergyDissipation");
    d.frictionOnGround = real(r, "frictionVariables.FrictionOnGround");
    d.maxLandingSpeed = real(r, "MinimumSpeedRequiredForLanding");
    d.damageMultiplier = real(r, "DamageOnGroundMultiplier");
    d.collisionDamage = real(r, "DamageOnObstacleMultiplier");
    d.catAttackDmg = real(r, "Cat.CatDamageForAttack");
    d.catPounceDmg = real(r, "Cat.CatDamageForPounce");
    d.catRange = real(r, "Cat.CatAttackRange");
    d.catMovement = real(r, "Cat.MovementRateOfCat");
    d.catSpawn = real(r, "Cat.startSpawnRateOfCat");
    d.catEndSpawn = real(r, "Cat.endSpawnRateOfCat");
}

}  // namespace

bool TuningFile::apply(std::string_view xmlText, Data& data) {
    try {
        pugi::xml_document doc;
        // A parse error returns before fill runs, so data keeps all the values it had.
        if (!doc.load_buffer(xmlText.data(), xmlText.size())) return false;
        // Well-formed means exactly one root element (the parser itself tolerates more).
        int roots = 0;
        for (const pugi::xml_node n : doc.children())
            roots += n.type() == pugi::node_element;
        if (roots != 1) return false;
        // The root's name is not checked; any single root element will do.
        const pugi::xml_node root = doc.document_element();
        fill(root, data);
        return true;
    } catch (const std::exception&) {
        // The reading is guarded as a whole: what was filled stays, the rest keeps defaults.
        return false;
    }
}

std::filesystem::path TuningFile::shippedFile() {
    return Assets::directory() / "Data.xml";
}

std::unique_ptr<engine::Timer> TuningFile::request(engine::Application& app, Data& data,
                                                   std::filesystem::path file, std::function<void()> built) {
    // Nothing is read during this call; the work waits for the timer to fire. The callback holds
    // data by reference, so data must still exist then, while the path and the function are moved
    // into the callback. The caller owns the returned timer.
    auto timer = std::make_unique<engine::Timer>(
        app.timers(), 0, [&data, file = std::move(file), built = std::move(built)] {
            std::ifstream in(file, std::ios::binary);
            // A file that cannot be opened ends the callback here without calling built, unlike
            // malformed text further down.
            if (!in) {
                std::cerr << "nimbrel: cannot read the tuning file " << file.string() << '\n';
                return;
            }
            std::ostringstream text;
            // An empty file leaves the text empty, which apply refuses like any malformed text,
            // and built still runs.
            text << in.rdbuf();
            // The screen is built either way; a file that cannot be read whole is said once, so a
            // study does not play on defaults without knowing.
            if (!apply(text.str(), data))
                std::cerr << "nimbrel: the tuning file " << file.string()
                          << " is not well-formed XML; values after the fault keep their defaults\n";
            built();
        });
    timer->start();
    return timer;
}

}  // namespace nimbrel
