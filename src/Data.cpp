/*
 * Puts a game's record back to its starting values in one pass. Tuning values with a default take
 * it again, the other lists in the table are emptied, the other reals become NaN, and the game
 * state and player settings return to those of a fresh start.
 */
#include "src/Data.h"

namespace nimbrel {

void Data::reset() {
    versionNo = unset;
    versionText.clear();
    maxEnergy = DEFAULT_MAX_ENERGY;
    distanceForMaxDifficulty = unset;
    parallax = DEFAULT_PARALLAX;
    layerChangeProb = DEFAULT_LAYER_CHANGE_PROB;
    layer3Weights = DEFAULT_LAYER3_WEIGHTS;
    // Only lists that start empty belong in this table. One with a default, such as parallax or
    // layer3Weights, would end up empty here and is assigned above instead.
    for (List* l : {&obstacleWeights,
                    &obstacleEndWeights,
                    &foodWeights,
                    &foodEndWeights,
                    &foodMovement,
                    &energyByFood,
                    &timeToEatFood,
                    &speedRangeLimits,
                    &soaringUplifts,
                    &horizontalFlapConstant,
                    &horizontalGlideConstant,
                    &verticleFlapConstant,
                    &verticleGlideConstant,
                    &horizontalFlapMultiplier,
                    &horizontalGlideMultiplier,
                    &verticleFlapMultiplier,
                    &verticleGlideMultiplier,
                    &windMultipliers,
                    &windVerticleMultipliers,
                    &energyAtGlide,
                    &energyAtFlap,
                    &friction,
                    &billboardImages,
                    &tutorialTexts})
        l->clear();
    // NaN compares unequal even to itself, so a reader has to test for unset with std::isnan, not
    // with ==.
    for (double* d :
         {&obstacleRate,   &obstacleEndRate,  &foodRate,         &foodEndRate,      &nestSpawnRate,
          &nestEndRate,    &minDistance,      &minEndDistance,   &maxDistance,      &maxEndDistance,
          &gravity,        &maxSpeed,         &maxVisibleSpeed,  &maxVerticleSpeed, &soaringRate,
          &glideThreshold, &windDelay,        &windDuration,     &windIncreaseRate, &maxWindSpeed,
          &energyAtRest,   &frictionOnGround, &maxLandingSpeed,  &damageMultiplier, &collisionDamage,
          &catAttackDmg,   &catPounceDmg,     &catRange,         &catMovement,      &catSpawn,
          &catEndSpawn,    &groundHop,        &groundWalkEnergy, &hopDistance,      &mateSpawn,
          &mateEndSpawn,   &mateEnergy,       &timeForMate,      &curTimestamp,     &curLevelTime,
          &skipTime,       &lmHighScore,      &currentHighScore})
        *d = unset;
    gameState = GameConstants::IDLE;
    previousGameState = 0;
    currentScreen = GameConstants::TITLE_SCREEN;
    // Loading progress starts at 10, and the first loading stage in Game::runStage raises it to
    // 20.
    loaderPercentage = 10;
    currentScreenWidth = 1024;
    currentScreenHeight = 768;
    instanceIDCat = instanceIDMate = instanceIDSoaring = 0;
    instanceIDFood.clear();
    instanceIDObstacle.clear();
    // This changes only the record; nothing is written to the settings store here.
    isMusicOn = isSFXOn = isTutOn = true;
}

}  // namespace nimbrel
