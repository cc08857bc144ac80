#pragma once
// The mutable record of one game's state: tuning values (from Data.xml), content lists (from
// Info.xml), game state and current screen, loading progress, record timing, best scores,
// per-game instance counters and the three player settings. A game's context holds one
// (GameContext::data()); it is handed to whatever reads or writes it.
//
// Everything runs on the game's one thread, so no field is locked. A real that nobody has set
// holds NaN; integer fields keep only the integer part of what is stored in them (callers
// convert with engine::toInt32). Lists read from the tuning file hold texts; users convert
// the entries they read.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "src/GameConstants.h"

namespace nimbrel {

class Data {
  public:
    using List = std::vector<std::string>;
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();

    // Defaults of the tuning values that have one (the others start unset or empty).
    static constexpr std::int32_t DEFAULT_MAX_ENERGY = 20000;
    static constexpr std::int32_t DEFAULT_LAYER_CHANGE_PROB = 100;
    static inline const List DEFAULT_PARALLAX = {"0.2", "0.7", "0.7", "1"};
    static inline const List DEFAULT_LAYER3_WEIGHTS = {"20", "20", "20", "20", "20"};

    // (a) Tuning values.
    double versionNo = unset;
    // The version as the tuning file writes it, trimmed; empty when the file gives none.
    std::string versionText;
    std::int32_t maxEnergy = DEFAULT_MAX_ENERGY;
    double distanceForMaxDifficulty = unset;
    List parallax = DEFAULT_PARALLAX;
    std::int32_t layerChangeProb = DEFAULT_LAYER_CHANGE_PROB;
    List layer3Weights = DEFAULT_LAYER3_WEIGHTS;
    List obstacleWeights, obstacleEndWeights;
    double obstacleRate = unset, obstacleEndRate = unset;
    double foodRate = unset, foodEndRate = unset;
    List foodWeights, foodEndWeights;
    double nestSpawnRate = unset, nestEndRate = unset;
    List foodMovement, energyByFood, timeToEatFood;
    double minDistance = unset, minEndDistance = unset;
    double maxDistance = unset, maxEndDistance = unset;
    double gravity = unset;
    double maxSpeed = unset;
    double maxVisibleSpeed = unset;
    double maxVerticleSpeed = unset;
    List speedRangeLimits;
    double soaringRate = unset;
    List soaringUplifts;
    double glideThreshold = unset;  // milliseconds
    List horizontalFlapConstant, horizontalGlideConstant;
    List verticleFlapConstant, verticleGlideConstant;
    List horizontalFlapMultiplier, horizontalGlideMultiplier;
    List verticleFlapMultiplier, verticleGlideMultiplier;
    double windDelay = unset;  // milliseconds
    double windDuration = unset;
    double windIncreaseRate = unset;
    double maxWindSpeed = unset;
    List windMultipliers, windVerticleMultipliers;
    double energyAtRest = unset;
    List energyAtGlide, energyAtFlap;
    double frictionOnGround = unset;
    List friction;
    double maxLandingSpeed = unset;
    double damageMultiplier = unset;
    double collisionDamage = unset;
    double catAttackDmg = unset, catPounceDmg = unset;
    double catRange = unset, catMovement = unset;
    double catSpawn = unset, catEndSpawn = unset;
    double groundHop = unset, groundWalkEnergy = unset, hopDistance = unset;
    double mateSpawn = unset, mateEndSpawn = unset;
    double mateEnergy = unset, timeForMate = unset;

    // (b) Content.
    List billboardImages, tutorialTexts;

    // (c) Application and game state.
    std::uint32_t gameState = GameConstants::IDLE;
    std::uint32_t previousGameState = 0;
    std::uint32_t currentScreen = GameConstants::TITLE_SCREEN;
    double loaderPercentage = 10;
    std::uint32_t currentScreenWidth = 1024, currentScreenHeight = 768;
    double curTimestamp = unset;  // UTC seconds with a millisecond fraction
    double curLevelTime = unset;  // application clock, milliseconds
    double skipTime = unset;      // clock at game start plus time paused since
    double lmHighScore = unset;
    double currentHighScore = unset;
    std::int32_t instanceIDCat = 0, instanceIDMate = 0, instanceIDSoaring = 0;
    std::int32_t billboardCount = 0;  // billboard posters handed out so far in this game
    std::vector<std::int32_t> instanceIDFood;
    std::vector<std::vector<std::int32_t>> instanceIDObstacle;

    // (d) Player settings, mirrored in the settings store.
    bool isMusicOn = true, isSFXOn = true, isTutOn = true;

    // Puts every field back to its start value (a fresh run; used by tests).
    void reset() { *this = Data(); }
};

}  // namespace nimbrel
