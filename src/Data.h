#pragma once
// The one mutable record of program-wide state: tuning values (from Data.xml), content lists
// (from Info.xml), game state and current screen, loading progress, record timing, best
// scores, per-game instance counters and the three player settings.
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
    Data() = delete;
    using List = std::vector<std::string>;
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();

    // Defaults of the tuning values that have one (the others start unset or empty).
    static constexpr std::int32_t DEFAULT_MAX_ENERGY = 20000;
    static constexpr std::int32_t DEFAULT_LAYER_CHANGE_PROB = 100;
    static inline const List DEFAULT_PARALLAX = {"0.2", "0.7", "0.7", "1"};
    static inline const List DEFAULT_LAYER3_WEIGHTS = {"20", "20", "20", "20", "20"};

    // (a) Tuning values.
    static inline double versionNo = unset;
    // The version as the tuning file writes it, trimmed; empty when the file gives none.
    static inline std::string versionText;
    static inline std::int32_t maxEnergy = DEFAULT_MAX_ENERGY;
    static inline double distanceForMaxDifficulty = unset;
    static inline List parallax = DEFAULT_PARALLAX;
    static inline std::int32_t layerChangeProb = DEFAULT_LAYER_CHANGE_PROB;
    static inline List layer3Weights = DEFAULT_LAYER3_WEIGHTS;
    static inline List obstacleWeights, obstacleEndWeights;
    static inline double obstacleRate = unset, obstacleEndRate = unset;
    static inline double foodRate = unset, foodEndRate = unset;
    static inline List foodWeights, foodEndWeights;
    static inline double nestSpawnRate = unset, nestEndRate = unset;
    static inline List foodMovement, energyByFood, timeToEatFood;
    static inline double minDistance = unset, minEndDistance = unset;
    static inline double maxDistance = unset, maxEndDistance = unset;
    static inline double gravity = unset;
    static inline double maxSpeed = unset;
    static inline double maxVisibleSpeed = unset;
    static inline double maxVerticleSpeed = unset;
    static inline List speedRangeLimits;
    static inline double soaringRate = unset;
    static inline List soaringUplifts;
    static inline double glideThreshold = unset;  // milliseconds
    static inline List horizontalFlapConstant, horizontalGlideConstant;
    static inline List verticleFlapConstant, verticleGlideConstant;
    static inline List horizontalFlapMultiplier, horizontalGlideMultiplier;
    static inline List verticleFlapMultiplier, verticleGlideMultiplier;
    static inline double windDelay = unset;  // milliseconds
    static inline double windDuration = unset;
    static inline double windIncreaseRate = unset;
    static inline double maxWindSpeed = unset;
    static inline List windMultipliers, windVerticleMultipliers;
    static inline double energyAtRest = unset;
    static inline List energyAtGlide, energyAtFlap;
    static inline double frictionOnGround = unset;
    static inline List friction;
    static inline double maxLandingSpeed = unset;
    static inline double damageMultiplier = unset;
    static inline double collisionDamage = unset;
    static inline double catAttackDmg = unset, catPounceDmg = unset;
    static inline double catRange = unset, catMovement = unset;
    static inline double catSpawn = unset, catEndSpawn = unset;
    static inline double groundHop = unset, groundWalkEnergy = unset, hopDistance = unset;
    static inline double mateSpawn = unset, mateEndSpawn = unset;
    static inline double mateEnergy = unset, timeForMate = unset;

    // (b) Content.
    static inline List billboardImages, tutorialTexts;

    // (c) Application and game state.
    static inline std::uint32_t gameState = GameConstants::IDLE;
    static inline std::uint32_t previousGameState = 0;
    static inline std::uint32_t currentScreen = GameConstants::TITLE_SCREEN;
    static inline double loaderPercentage = 10;
    static inline std::uint32_t currentScreenWidth = 1024, currentScreenHeight = 768;
    static inline double curTimestamp = unset;  // UTC seconds with a millisecond fraction
    static inline double curLevelTime = unset;  // application clock, milliseconds
    static inline double skipTime = unset;      // clock at game start plus time paused since
    static inline double lmHighScore = unset;
    static inline double currentHighScore = unset;
    static inline std::int32_t instanceIDCat = 0, instanceIDMate = 0, instanceIDSoaring = 0;
    static inline std::vector<std::int32_t> instanceIDFood;
    static inline std::vector<std::vector<std::int32_t>> instanceIDObstacle;

    // (d) Player settings, mirrored in the settings store.
    static inline bool isMusicOn = true, isSFXOn = true, isTutOn = true;

    // Puts every field back to its start-of-program value (a fresh run; used by tests).
    static void reset();
};

}  // namespace nimbrel
