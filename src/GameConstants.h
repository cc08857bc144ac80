#pragma once
// The game's fixed vocabulary: screen and navigation identifiers, raven modes, game states,
// event identifiers, actor, activity and input names, layout numbers, and the tables that map
// object types to artwork and physics-body names.

#include <array>
#include <cstdint>
#include <string_view>

namespace nimbrel {

class GameConstants {
  public:
    GameConstants() = delete;

    // Screens (values of Data::currentScreen).
    static constexpr std::uint32_t TITLE_SCREEN = 1;
    static constexpr std::uint32_t GAME_SCREEN = 2;
    static constexpr std::uint32_t ABOUT_SCREEN = 3;
    static constexpr std::uint32_t OPTIONS_SCREEN = 4;
    static constexpr std::uint32_t CREDIT_SCREEN = 5;
    static constexpr std::uint32_t PAUSE_SCREEN = 6;
    static constexpr std::uint32_t GAME_OVER_SCREEN = 7;

    // Navigation requests (the id of a NavigationEvent).
    static constexpr std::uint32_t PLAY = 0;
    static constexpr std::uint32_t OPTION = 1;
    static constexpr std::uint32_t TITLE = 2;
    static constexpr std::uint32_t TITLE_FROM_GAME = 3;
    static constexpr std::uint32_t RESTART_GAME = 4;
    static constexpr std::uint32_t CREDIT = 5;
    static constexpr std::uint32_t GAME_RESET = 6;
    static constexpr std::uint32_t ABOUT = 7;
    static constexpr std::uint32_t TITLE_FROM_OPTIONS = 8;
    static constexpr std::uint32_t TITLE_FROM_ABOUT = 9;
    static constexpr std::uint32_t OPTIONS_FROM_CREDIT = 10;
    static constexpr std::uint32_t RESUME_GAME = 11;
    static constexpr std::uint32_t CHECK_HIGHSCORES = 12;

    // Raven modes.
    static constexpr std::uint32_t FLY = 1;
    static constexpr std::uint32_t STALL = 2;
    static constexpr std::uint32_t DIVE_START = 3;
    static constexpr std::uint32_t DIVE = 4;
    static constexpr std::uint32_t DIVE_STOP = 5;
    static constexpr std::uint32_t HOP = 6;
    static constexpr std::uint32_t CRASH = 7;
    static constexpr std::uint32_t WALK = 8;
    static constexpr std::uint32_t EAT = 9;
    static constexpr std::uint32_t MATE = 10;

    // Game states (values of Data::gameState).
    static constexpr std::uint32_t IDLE = 1;
    static constexpr std::uint32_t GROUND = 2;
    static constexpr std::uint32_t FLYING = 3;
    static constexpr std::uint32_t PAUSE = 4;
    static constexpr std::uint32_t RESUME = 5;
    static constexpr std::uint32_t OVER = 6;
    static constexpr std::uint32_t TUTORIAL = 7;

    // Gameplay event identifiers: the first field of every event record. They are generated
    // from the codebook of records (content/codebook.json), which also says when each is sent.
#include "codebook/EventIds.inc"

    // Actor names in event records. Obstacle and food types index these tables.
    static constexpr std::array<std::string_view, 5> ACTOR_OBSTACLES = {"Billboard", "Bush", "TrashCan",
                                                                        "House", "Tree"};
    static constexpr std::array<std::string_view, 10> ACTOR_FOOD = {
        "Carrion1", "Carrion2",  "Garbage",   "Mouse",  "Lizard",
        "Frog",     "Butterfly", "Dragonfly", "Spider", "Nest"};
    static constexpr std::string_view ACTOR_GROUND = "Ground";
    static constexpr std::string_view ACTOR_THERMAL = "Thermal";
    static constexpr std::string_view ACTOR_MATE = "Mate";
    static constexpr std::string_view ACTOR_CAT = "Cat";

    // The raven's activity in event records.
    static constexpr std::string_view ACTIVITY_AIR = "Air_NotEating";
    static constexpr std::string_view ACTIVITY_AIR_EATING = "Air_Eating";
    static constexpr std::string_view ACTIVITY_GROUND_MOVING = "Land_Moving";
    static constexpr std::string_view ACTIVITY_GROUND_MATING = "Land_Mating";
    static constexpr std::string_view ACTIVITY_GROUND_EATING = "Land_Eating";
    static constexpr std::string_view ACTIVITY_GROUND = "Land_Rest";

    // Input type names, one per control "1" to "6".
    static constexpr std::string_view FLIGHT_STALL = "Stall";
    static constexpr std::string_view FLIGHT_ASCENT = "Ascent";
    static constexpr std::string_view FLIGHT_LEVEL = "Level";
    static constexpr std::string_view FLIGHT_DESCENT = "Descent";
    static constexpr std::string_view GROUND_LEFT = "Left";
    static constexpr std::string_view GROUND_RIGHT = "Right";
    // The input type name of a control id; any id other than "1" to "6" reads as "Level".
    static constexpr std::string_view inputTypeName(std::string_view controlId) {
        if (controlId == "1") return FLIGHT_STALL;
        if (controlId == "2") return FLIGHT_ASCENT;
        if (controlId == "4") return FLIGHT_DESCENT;
        if (controlId == "5") return GROUND_LEFT;
        if (controlId == "6") return GROUND_RIGHT;
        return FLIGHT_LEVEL;
    }

    // Layout numbers, in stage points.
    static constexpr std::uint32_t RAVEN_STARTX = 180;
    static constexpr std::uint32_t RAVEN_STARTY = 360;
    static constexpr std::int32_t GROUND_LEVEL = 640;
    // The raven's x range: at RAVEN_MAXX it stays put and the world scrolls past it instead.
    static constexpr std::int32_t RAVEN_MINX = 40;
    static constexpr std::int32_t RAVEN_MAXX = 200;
    // The highest the raven climbs (smallest y).
    static constexpr std::int32_t FLIGHT_CEILING = 150;
    // Above this height (smaller y) flaps and thermals no longer lift the raven.
    static constexpr std::int32_t LIFT_CEILING = 200;
    static constexpr std::uint32_t INIT_MAXWIND = 5;
    static constexpr std::uint32_t EFFICIENCY_DISABLED = 5000;
    static constexpr std::uint32_t SUN_X = 680;
    static constexpr std::int32_t SUN_Y = -70;
    static constexpr std::uint32_t CLOUD_TYPES = 4;
    static constexpr std::uint32_t LAYER_ONE_TILECOUNT = 8;
    static constexpr std::uint32_t LAYER_TWO_TILECOUNT = 4;
    static constexpr std::uint32_t POND_WEEDS_TILECOUNT = 8;
    static constexpr std::uint32_t TIME_TO_SCROLL = 300;
    static constexpr std::uint32_t TEXT_WIDTH = 450;
    static constexpr std::uint32_t TEXT_HEIGHT = 400;

    // Artwork and physics-body names by object type.
    static constexpr std::array<std::string_view, 5> layer3 = {"02_garbage_dump", "04_mountains", "05_forest",
                                                               "01_city", "03_farm"};
    static constexpr std::array<std::string_view, 4> layer3Patch = {"04", "03", "02", "01"};
    static constexpr std::array<std::array<std::string_view, 5>, 2> layer12 = {{
        {"ground_0", "grass_0", "grass_0", "ground_0", "grass_0"},
        {"grass field/0", "grass field/0", "grass field/0", "pond weeds/0", "corn/0"},
    }};
    static constexpr std::array<std::string_view, 5> obstacleName = {
        "billboard/billboad_obstacle", "bush/bush_0", "garbage/garbage_0", "house/house_0", "tree/tree_0"};
    static constexpr std::array<std::string_view, 5> obstaclePhysicsName = {"billboad_obstacle", "bush_0",
                                                                            "garbage_0", "house_0", "tree_0"};
    static constexpr std::array<int, 5> obstacleCount = {1, 8, 3, 5, 3};
    static constexpr std::array<std::string_view, 10> foodName = {"carrion_1",
                                                                  "carrion_2",
                                                                  "garbage",
                                                                  "mousewalk01",
                                                                  "lizard walk02",
                                                                  "FrogWalk_v1_R_0001",
                                                                  "ButterflyFlap_v1_R_001",
                                                                  "DragonflyFlap_v1_R_001",
                                                                  "spider_horizontal01",
                                                                  "Nest_v1_R_001"};
    static constexpr std::array<std::string_view, 10> foodPhysicsName = {"carrion_1",
                                                                         "carrion_2",
                                                                         "garbage",
                                                                         "mousewalk01",
                                                                         "lizard walk02",
                                                                         "FrogWalk_v1_R_0001",
                                                                         "ButterflyFlap_v1_R_001",
                                                                         "DragonflyFlap_v1_R_001",
                                                                         "spider_horizontal010001",
                                                                         "spider_vertica010002"};
};

}  // namespace nimbrel
