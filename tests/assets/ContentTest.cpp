// The shipped tuning and text files: every row the game reads, the values it fixes,
// list lengths that keep every lookup inside its list, and the poster and tutorial lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "AssetFiles.h"

namespace nimbrel::assets::test {
namespace {

// A failed load is recorded as a test failure but does not stop the caller, which goes on with
// whatever was parsed. The caller must keep the returned document alive while it uses its nodes,
// because pugixml nodes are only handles into it.
pugi::xml_document loadXml(const std::string& file) {
    pugi::xml_document doc;
    const auto res = doc.load_file((assetDir() / file).c_str());
    EXPECT_TRUE(res) << file << ": " << res.description();
    return doc;
}

// The texts of every element matching a dotted path below the root.
std::vector<std::string> texts(const pugi::xml_node& root, const std::string& path) {
    // Goes down one level for each part of the path, keeping all matches.
    // "Objects.Food.MovementRateOf" goes from the root to Objects, then to Food, then to every
    // MovementRateOf in it, in document order. A part with no match empties the list, so a wrong
    // path gives no texts and no error.
    std::vector<pugi::xml_node> nodes{root};
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '.')) {
        std::vector<pugi::xml_node> next;
        for (const auto& n : nodes) {
            for (const auto& c : n.children(part.c_str()))
                next.push_back(c);
        }
        nodes = next;
    }
    std::vector<std::string> out;
    // An element without text still adds an empty string, so it counts as an entry. The count
    // check alone would not notice it, but isNumber rejects it.
    for (const auto& n : nodes)
        out.push_back(n.text().as_string());
    return out;
}

// The whole string must be used up by the conversion: "12px" stops after two characters and is
// refused. The empty string needs its own test, since there the end pointer equals the start and
// would look like full use. "inf" and "nan" convert but are refused as not finite.
bool isNumber(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(v);
}

// Checks the shape of the file and not its values. The 24 entries of a multiplier row are 4
// classes times the 6 bands of rangeLimits.SpeedRangeEnd, so a change to either number has to be
// carried into these counts.
TEST(TuningFile, EveryRowIsPresentWithTheRightNumberOfNumericEntries) {
    const auto doc = loadXml("Data.xml");
    const auto root = doc.child("raven");
    ASSERT_TRUE(root);
    // path, entries (scalars 1; per angle class 4; per class and band 24; per food 10; per obstacle 5)
    const std::vector<std::pair<const char*, int>> rows = {
        {"versionNo", 1},
        {"MaxEnergy", 1},
        {"layerSpeeds.layer", 4},
        {"distanceForMaxDifficulty", 1},
        {"sceneryChange.changeRate", 1},
        {"sceneryChange.scenery", 5},
        {"Objects.obstacleSpawnRate.startSpawnRateOfObstacle", 5},
        {"Objects.Food.StartFoodSpawnRate", 1},
        {"Objects.Food.EndFoodSpawnRate", 1},
        {"Objects.obstacleSpawnRate.StartObstacleSpawnRate", 1},
        {"Objects.obstacleSpawnRate.EndObstacleSpawnRate", 1},
        {"Objects.Food.startSpawnRateOf", 10},
        {"Objects.obstacleSpawnRate.endSpawnRateOfObstacle", 5},
        {"Objects.Food.endSpawnRateOf", 10},
        {"Objects.Food.MovementRateOf", 10},
        {"Objects.Food.EnergyGainedForEating", 10},
        {"Objects.Food.TimeRequiredForEating", 10},
        {"Objects.startObjectMinDistance", 1},
        {"Objects.endObjectMinDistance", 1},
        {"Gravity", 1},
        {"Objects.startObjectMaxDistance", 1},
        {"Objects.endObjectMaxDistance", 1},
        {"maxFlightSpeed", 1},
        {"maxVisibleSpeed", 1},
        {"maxVerticleSpeed", 1},
        {"rangeLimits.SpeedRangeEnd", 6},
        {"Thermal.ThermalSpawnRate", 1},
        {"Thermal.ThermalVerticleLift", 4},
        {"frictionVariables.Friction", 4},
        {"glideThreshold", 1},
        {"rangeMultipliers.HorizontalSpeed.Flap.SpeedConstant", 4},
        {"rangeMultipliers.HorizontalSpeed.Glide.SpeedConstant", 4},
        {"rangeMultipliers.VerticleSpeed.Flap.SpeedConstant", 4},
        {"rangeMultipliers.VerticleSpeed.Glide.SpeedConstant", 4},
        {"rangeMultipliers.HorizontalSpeed.Flap.SpeedMultiplier", 24},
        {"rangeMultipliers.HorizontalSpeed.Glide.SpeedMultiplier", 24},
        {"rangeMultipliers.VerticleSpeed.Flap.SpeedMultiplier", 24},
        {"rangeMultipliers.VerticleSpeed.Glide.SpeedMultiplier", 24},
        {"GroundMovement.EnergyRequiredForHop", 1},
        {"GroundMovement.EnergyRequiredForWalk", 1},
        {"GroundMovement.SpeedConstant", 1},
        {"Mating.startSpawnRateOfMate", 1},
        {"Mating.endSpawnRateOfMate", 1},
        {"Mating.EnergyRequiredForMate", 1},
        {"Mating.TimeRequiredForForMate", 1},
        {"Wind.WindDelay", 1},
        {"Wind.WindDuration", 1},
        {"Wind.WindIncreaseRate", 1},
        {"Wind.MaxWindSpeed", 1},
        {"Wind.WindMultiplers.WindMultiplerFor", 4},
        {"Wind.WindMultiplierVerticle.WindMultiplerFor", 4},
        {"Energy.EnergyAtRest", 1},
        {"Energy.EnergyAtGlide.EnergyDissipation", 4},
        {"Energy.EnergyAtFlap.EnergyDissipation", 4},
        {"frictionVariables.FrictionOnGround", 1},
        {"MinimumSpeedRequiredForLanding", 1},
        {"DamageOnGroundMultiplier", 1},
        {"DamageOnObstacleMultiplier", 1},
        {"Cat.CatDamageForAttack", 1},
        {"Cat.CatDamageForPounce", 1},
        {"Cat.CatAttackRange", 1},
        {"Cat.MovementRateOfCat", 1},
        {"Cat.startSpawnRateOfCat", 1},
        {"Cat.endSpawnRateOfCat", 1},
    };
    // Guards the list above against a row lost or added by accident, so a deliberate change must
    // update this number too.
    ASSERT_EQ(rows.size(), 64u);
    for (const auto& [path, n] : rows) {
        const auto v = texts(root, path);
        // Does not stop on failure, so one run names every row with a wrong count or a bad entry.
        EXPECT_EQ(static_cast<int>(v.size()), n) << path;
        for (const auto& s : v)
            EXPECT_TRUE(isNumber(s)) << path << " holds '" << s << "'";
    }
}

// Compares numbers and not text, so "0.5" and "0.50" are equal. The values are positional: the
// third number of a row is checked against the third matching element in document order.
TEST(TuningFile, ShipsTheFixedValues) {
    const auto doc = loadXml("Data.xml");
    const auto root = doc.child("raven");
    const std::vector<std::pair<const char*, std::vector<double>>> fixed = {
        {"versionNo", {0.1}},
        {"MaxEnergy", {10000}},
        {"layerSpeeds.layer", {0.2, 0.7, 0.7, 1}},
        {"distanceForMaxDifficulty", {30720}},
        {"sceneryChange.changeRate", {100}},
        {"sceneryChange.scenery", {20, 20, 20, 20, 20}},
        {"Objects.Food.StartFoodSpawnRate", {70}},
        {"Objects.Food.EndFoodSpawnRate", {10}},
        {"Objects.Food.startSpawnRateOf", {10, 10, 10, 20, 15, 15, 10, 10, 10, 10}},
        {"Objects.Food.endSpawnRateOf", {1, 1, 1, 23, 18, 18, 14, 13, 13, 13}},
        {"Objects.startObjectMinDistance", {700}},
        {"Objects.endObjectMinDistance", {472}},
        {"Gravity", {9}},
        {"Objects.startObjectMaxDistance", {3000}},
        {"Objects.endObjectMaxDistance", {700}},
        {"maxFlightSpeed", {21000}},
        {"maxVisibleSpeed", {60}},
        {"maxVerticleSpeed", {140}},
        {"MinimumSpeedRequiredForLanding", {5000}},
        {"DamageOnGroundMultiplier", {0.5}},
        {"DamageOnObstacleMultiplier", {0.5}},
    };
    for (const auto& [path, want] : fixed) {
        const auto v = texts(root, path);
        // Must stop the test on a wrong length, because the loop below reads v by the indexes of
        // want.
        ASSERT_EQ(v.size(), want.size()) << path;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_DOUBLE_EQ(std::stod(v[i]), want[i]) << path << "[" << i << "]";
    }
    // Only the first five energies are fixed here; the other entries are held only to the count
    // and number checks of the row test. A list shorter than five makes at() throw, which fails
    // the test.
    const auto energy = texts(root, "Objects.Food.EnergyGainedForEating");
    const double firstFive[] = {7000, 7000, 6000, 3000, 3000};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(std::stod(energy.at(i)), firstFive[i]);
}

TEST(TuningFile, SpeedBandsNeverReadPastTheirClass) {
    // The band is the first of six limits above the speed, or 6 past them all; band 6
    // would read the next class's entry. Every speed the game reaches is at most the
    // top speed plus one flap, so the last limit must lie above that.
    const auto doc = loadXml("Data.xml");
    const auto root = doc.child("raven");
    const auto limits = texts(root, "rangeLimits.SpeedRangeEnd");
    ASSERT_EQ(limits.size(), 6u);
    // The limits must rise strictly. With two equal limits the first one above the speed would
    // always be the earlier, and the later band could never be chosen.
    for (std::size_t i = 1; i < limits.size(); ++i)
        EXPECT_LT(std::stod(limits[i - 1]), std::stod(limits[i]));
    // Multiplies every constant by every multiplier, including pairs from different classes. That
    // covers all the pairs that belong together, so the result is never below the largest real
    // product, and the entries need not be matched up by class.
    double biggestFlap = 0;
    const auto constants = texts(root, "rangeMultipliers.HorizontalSpeed.Flap.SpeedConstant");
    const auto multipliers = texts(root, "rangeMultipliers.HorizontalSpeed.Flap.SpeedMultiplier");
    for (const auto& c : constants) {
        for (const auto& m : multipliers)
            biggestFlap = std::max(biggestFlap, std::stod(c) * std::stod(m));
    }
    const double maxSpeed = std::stod(texts(root, "maxFlightSpeed").at(0));
    // Asks for twice the reachable speed as a margin. With the top speed of 21000 and a biggest
    // flap of, say, 1000, the last limit must be above 44000. Raising either the top speed or a
    // flap value can therefore call for a higher last limit.
    EXPECT_GT(std::stod(limits.back()), 2 * (maxSpeed + biggestFlap));
}

TEST(ContentFile, ListsThePostersInOrderAndOneTutorialLinePerStep) {
    const auto doc = loadXml("Info.xml");
    const auto root = doc.child("info");
    // Numbers 1 to 18 all occur, 17 twice and 18 three times, so the 21 entries name 18 different
    // pictures. The repeats are intended by this check, and a list without them fails.
    const int order[] = {14, 8, 10, 17, 1, 4, 11, 18, 15, 3, 16, 17, 9, 12, 13, 18, 5, 7, 6, 18, 2};
    const auto images = texts(root, "BillboardImages.image");
    // Stops on a wrong count so that images[i] stays inside the list in the loop below.
    ASSERT_EQ(images.size(), 21u);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(images[i], "billboad_poster" + std::to_string(order[i]) + ".png");
        EXPECT_TRUE(std::filesystem::exists(assetDir() / "BillBoards" / images[i])) << images[i];
    }
    // The 14th entry of the list names this picture as well. The separate check keeps it required
    // even if the list changes.
    EXPECT_TRUE(
        std::filesystem::exists(assetDir() / "BillBoards" / "billboad_poster12.png"));  // tutorial poster
    const auto tutorial = texts(root, "tutorialTexts.text");
    ASSERT_EQ(tutorial.size(), 27u);
    // Scenario numbers must run 1, 2, 3 and on to 27 in document order. A missing attribute reads
    // as 0 and fails, as does a gap or a swapped pair.
    int scenario = 1;
    // Walks the elements again because texts() returns only their text and drops the attributes.
    for (const auto& node : root.child("tutorialTexts").children("text")) {
        EXPECT_EQ(node.attribute("scenario").as_int(), scenario++);
    }
    for (const auto& t : tutorial) {
        EXPECT_FALSE(t.empty());
        EXPECT_EQ(t.find('\n'), std::string::npos) << "a tutorial text must be one line: " << t;
        // The length is in bytes, so in UTF-8 an accented letter counts as two or more. The
        // longest text that passes has 139 bytes.
        EXPECT_LT(t.size(), 140u) << "too long for the bubble: " << t;
    }
    // A missing element reads as an empty text in pugixml, so the minimum lengths catch an absent
    // text as well as one cut short.
    EXPECT_GT(std::string(root.child("creditScreenText").text().as_string()).size(), 100u);
    EXPECT_GT(std::string(root.child("aboutScreenText").text().as_string()).size(), 200u);
}

TEST(ContentFile, FontsShipUnderTheFamilyNames) {
    for (const char* f : {"MyFontName", "ScoreFamily", "MyFontVerdana"}) {
        const auto p = assetDir() / "fonts" / (std::string(f) + ".ttf");
        // Stops before file_size, which throws for a file that does not exist. The size limit then
        // refuses an empty or stub file, but the font itself is not opened.
        ASSERT_TRUE(std::filesystem::exists(p)) << p;
        EXPECT_GT(std::filesystem::file_size(p), 10000u) << p;
    }
}

TEST(ContentFile, LoosePicturesOfTheHitEffectLoadingScreenSpinnerAndDialogsExist) {
    std::vector<std::filesystem::path> files = {"hit/Hit1.png", "hit/Hit2.png", "hit/Hit3.png",
                                                "ui/loading/background.png", "ui/loading/jingle.wav"};
    // The frames are numbered from 1 and padded to four digits, so the names run from 0001 to 0012
    // for both animations.
    for (int i = 1; i <= 12; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "%04d", i);
        files.push_back(std::string("ui/McWaitAnim_") + n + ".png");
        files.push_back(std::string("ui/loading/flash_star_") + n + ".png");
    }
    for (const char* d : {"login_panel", "message_panel", "input_field", "icon_user", "icon_password",
                          "login_btn", "login_btn_pressed", "link_btn", "try_again_btn", "back_to_main_btn",
                          "connection_widget", "click_here_btn"}) {
        files.push_back(std::string("ui/dialogs/") + d + ".png");
    }
    // Only existence is checked, not whether a picture or sound can be decoded. All 41 paths are
    // tried, so one run lists everything that is absent.
    for (const auto& f : files)
        EXPECT_TRUE(std::filesystem::exists(assetDir() / f)) << f;
}

}  // namespace
}  // namespace nimbrel::assets::test
