// Reading the tuning file into Data: rows, lists, the nest split, units, the guarded read, and
// the screen built exactly once.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/app/Platform.h"
#include "engine/gfx/Renderer.h"
#include "src/Data.h"
#include "src/TuningFile.h"

namespace nimbrel {
namespace {

using List = Data::List;

class TuningFileTest : public ::testing::Test {
  protected:
    // A fresh object for each test, so no tuning value carries over between them.
    Data game;
    Data& data() { return game; }

    // A file that cannot be opened gives an empty text, which the reader refuses, so the test
    // using it fails at its first assertion.
    static std::string shipped() {
        std::ifstream in(std::filesystem::path(NIMBREL_ASSET_DIR) / "Data.xml");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The body goes in unescaped, which lets a test pass broken markup on purpose.
std::string raven(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<raven>" + body + "</raven>";
}

TEST_F(TuningFileTest, TheShippedFileFillsTheFixedValues) {
    // Stops here on failure, since the values below would then be just the defaults.
    ASSERT_TRUE(TuningFile::apply(shipped(), data()));
    EXPECT_DOUBLE_EQ(data().versionNo, 0.1);
    EXPECT_EQ(data().versionText, "0.1");
    EXPECT_EQ(data().maxEnergy, 10000);
    EXPECT_EQ(data().parallax, (List{"0.2", "0.7", "0.7", "1"}));
    EXPECT_EQ(data().distanceForMaxDifficulty, 30720);
    EXPECT_EQ(data().layerChangeProb, 100);
    EXPECT_EQ(data().layer3Weights, (List{"20", "20", "20", "20", "20"}));
    EXPECT_EQ(data().foodRate, 70);
    EXPECT_EQ(data().foodEndRate, 10);
    // The nine food weights and the nest rate below come from one list of ten in the file; the
    // last entry is split off.
    EXPECT_EQ(data().foodWeights, (List{"10", "10", "10", "20", "15", "15", "10", "10", "10"}));
    EXPECT_EQ(data().nestSpawnRate, 10);
    EXPECT_EQ(data().foodEndWeights, (List{"1", "1", "1", "23", "18", "18", "14", "13", "13"}));
    EXPECT_EQ(data().nestEndRate, 13);
    // Must stop on a wrong size, because the next check takes an iterator five entries in.
    ASSERT_EQ(data().energyByFood.size(), 10u);
    EXPECT_EQ(List(data().energyByFood.begin(), data().energyByFood.begin() + 5),
              (List{"7000", "7000", "6000", "3000", "3000"}));
    EXPECT_EQ(data().foodMovement.size(), 10u);
    EXPECT_EQ(data().timeToEatFood.size(), 10u);
    EXPECT_EQ(data().obstacleWeights.size(), 5u);
    EXPECT_EQ(data().obstacleEndWeights.size(), 5u);
    EXPECT_EQ(data().minDistance, 700);
    EXPECT_EQ(data().minEndDistance, 472);
    EXPECT_EQ(data().gravity, 9);
    EXPECT_EQ(data().maxDistance, 3000);
    EXPECT_EQ(data().maxEndDistance, 700);
    EXPECT_EQ(data().maxSpeed, 21000);
    EXPECT_EQ(data().maxVisibleSpeed, 60);
    EXPECT_EQ(data().maxVerticleSpeed, 140);
    EXPECT_EQ(data().maxLandingSpeed, 5000);
    EXPECT_EQ(data().damageMultiplier, 0.5);
    EXPECT_EQ(data().collisionDamage, 0.5);
    // The file gives this delay in seconds, so 6000 here stands for 6 there.
    EXPECT_EQ(data().windDelay, 6000);
    EXPECT_EQ(data().glideThreshold, 250);
    EXPECT_EQ(data().timeForMate, 3);
    // Every row is in the shipped file: no real is left unset or read as zero by absence.
    for (double v :
         {data().obstacleRate,     data().obstacleEndRate,  data().soaringRate,      data().groundHop,
          data().groundWalkEnergy, data().hopDistance,      data().mateSpawn,        data().mateEndSpawn,
          data().mateEnergy,       data().windDuration,     data().windIncreaseRate, data().maxWindSpeed,
          data().energyAtRest,     data().frictionOnGround, data().catAttackDmg,     data().catPounceDmg,
          data().catRange,         data().catMovement,      data().catSpawn,         data().catEndSpawn}) {
        // Reals that were never assigned hold NaN, so a finite value shows that the reader set
        // this one.
        EXPECT_TRUE(std::isfinite(v));
    }
    for (const List* l : {&data().soaringUplifts, &data().friction, &data().horizontalFlapConstant,
                          &data().horizontalGlideConstant, &data().verticleFlapConstant,
                          &data().verticleGlideConstant, &data().windMultipliers,
                          &data().windVerticleMultipliers, &data().energyAtGlide, &data().energyAtFlap}) {
        // A path that matches nothing would leave one empty entry, so a size of four also proves
        // that the path was found.
        EXPECT_EQ(l->size(), 4u);
    }
    for (const List* l : {&data().horizontalFlapMultiplier, &data().horizontalGlideMultiplier,
                          &data().verticleFlapMultiplier, &data().verticleGlideMultiplier}) {
        EXPECT_EQ(l->size(), 24u);
    }
    EXPECT_GE(data().speedRangeLimits.size(), 6u);
}

// Whole-number fields drop the fraction towards zero, so 99.9 reads as 99 and -3.7 as -3. Text
// that is no number becomes 0 in them, while a real field keeps NaN. Comments and attributes do
// not disturb the value.
TEST_F(TuningFileTest, ScalarsReadMissingAsZeroAndTextAsNotANumber) {
    struct Case {
        const char* body;
        std::int32_t maxEnergy, layerChangeProb;
        double gravity;  // NAN for not-a-number
    };
    const std::vector<Case> cases = {
        {"", 0, 0, 0},
        {"<MaxEnergy>12000</MaxEnergy><sceneryChange><changeRate>99.9</changeRate></sceneryChange>"
         "<Gravity> 9.5 </Gravity>",
         12000, 99, 9.5},
        {"<MaxEnergy>-3.7</MaxEnergy><sceneryChange><changeRate>lots</changeRate></sceneryChange>"
         "<Gravity>heavy</Gravity>",
         -3, 0, NAN},
        {"<MaxEnergy><!-- full bar -->8000</MaxEnergy><Gravity type=\"real\">4</Gravity>", 8000, 0, 4},
        {"<MaxEnergy/><Gravity></Gravity>", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from the defaults, so a value left by the previous row cannot pass for
        // one that was read.
        data().reset();
        SCOPED_TRACE(c.body);
        ASSERT_TRUE(TuningFile::apply(raven(c.body), data()));
        EXPECT_EQ(data().maxEnergy, c.maxEnergy);
        EXPECT_EQ(data().layerChangeProb, c.layerChangeProb);
        // NaN compares unequal even to itself, so it needs a check of its own.
        if (std::isnan(c.gravity)) {
            EXPECT_TRUE(std::isnan(data().gravity));
        } else {
            EXPECT_EQ(data().gravity, c.gravity);
        }
    }
}

// The text is trimmed at both ends but not normalised: 0.10 keeps its last zero while its number
// is 0.1. The whole text has to be numeric, so 1.0-beta gives NaN rather than 1.
TEST_F(TuningFileTest, TheVersionIsKeptAsWrittenBesideItsNumber) {
    struct Case {
        const char* body;
        double number;  // NAN for not-a-number
        std::string text;
    };
    const std::vector<Case> cases = {
        {"<versionNo>0.1</versionNo>", 0.1, "0.1"},
        {"<versionNo>\n\t 0.10  \n</versionNo>", 0.1, "0.10"},
        {"<versionNo>1.0-beta</versionNo>", NAN, "1.0-beta"},
        {"<versionNo><!-- shipped -->2</versionNo>", 2, "2"},
        {"<versionNo> </versionNo>", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        data().reset();
        // Set to something no case expects, so a missing or blank element has to overwrite it with
        // an empty text.
        data().versionText = "stale";
        SCOPED_TRACE(c.body);
        ASSERT_TRUE(TuningFile::apply(raven(c.body), data()));
        EXPECT_EQ(data().versionText, c.text);
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(data().versionNo));
        else
            EXPECT_DOUBLE_EQ(data().versionNo, c.number);
    }
    data().reset();
    EXPECT_EQ(data().versionText, "");
}

TEST_F(TuningFileTest, ListsAreTextsSplitAtLineBreaks) {
    // Entries are gathered across both layerSpeeds blocks in document order. The line break turns
    // the second layer into two entries, and the spaces around 3 stay, unlike those around the
    // version text.
    ASSERT_TRUE(TuningFile::apply(raven("<layerSpeeds><layer>0.1</layer><layer>a\nb</layer><layer> 3 </layer>"
                                        "</layerSpeeds><layerSpeeds><layer>4</layer></layerSpeeds>"),
                                  data()));
    EXPECT_EQ(data().parallax, (List{"0.1", "a", "b", " 3 ", "4"}));
    // A path that matches nothing gives one empty entry.
    EXPECT_EQ(data().layer3Weights, (List{""}));
    EXPECT_EQ(data().friction, (List{""}));
    // The split lists then lose that entry to the nest's rate.
    EXPECT_TRUE(data().foodWeights.empty());
    // The removed entry was an empty text, and that converts to 0 rather than NaN.
    EXPECT_EQ(data().nestSpawnRate, 0);
}

// Start rates run 3, 6 up to 30 and end rates 101 up to 110, all different, so a wrong split or a
// mix-up of the two lists shows in the values. The tenth of each, 30 and 110, becomes the nest's
// rate.
TEST_F(TuningFileTest, TenFoodSpawnRatesGiveNineWeightsAndTheNestRate) {
    std::string start, end;
    for (int i = 1; i <= 10; ++i) {
        start += "<startSpawnRateOf>" + std::to_string(i * 3) + "</startSpawnRateOf>";
        end += "<endSpawnRateOf>" + std::to_string(i + 100) + "</endSpawnRateOf>";
    }
    ASSERT_TRUE(TuningFile::apply(raven("<Objects><Food>" + start + end +
                                        "<MovementRateOf>1</MovementRateOf><MovementRateOf>2</MovementRateOf>"
                                        "</Food></Objects>"),
                                  data()));
    EXPECT_EQ(data().foodWeights, (List{"3", "6", "9", "12", "15", "18", "21", "24", "27"}));
    EXPECT_EQ(data().nestSpawnRate, 30);
    EXPECT_EQ(data().foodEndWeights, (List{"101", "102", "103", "104", "105", "106", "107", "108", "109"}));
    EXPECT_EQ(data().nestEndRate, 110);
    // Lists that are not spawn rates keep every entry.
    EXPECT_EQ(data().foodMovement, (List{"1", "2"}));
}

// Only the delay is multiplied by 1000; the duration beside it stays as written, so both start at
// 3 to show the difference.
TEST_F(TuningFileTest, WindDelayIsGivenInSecondsAndKeptInMilliseconds) {
    ASSERT_TRUE(TuningFile::apply(
        raven("<Wind><WindDelay>3</WindDelay><WindDuration>3</WindDuration></Wind>"), data()));
    EXPECT_EQ(data().windDelay, 3000);
    EXPECT_EQ(data().windDuration, 3);
}

// The texts are a closing tag cut short, no markup at all, nothing, and a second root element. Two
// of them hold a readable MaxEnergy of 5 ahead of the error, so the checks also prove that nothing
// is stored before the whole text has parsed.
TEST_F(TuningFileTest, AMalformedFileKeepsEveryDefault) {
    for (const std::string& text :
         {raven("<MaxEnergy>5</MaxEnergy><Gravity>2</Gravity"), std::string("MaxEnergy 5"), std::string(""),
          std::string("<raven><MaxEnergy>5</MaxEnergy></raven><x/>")}) {
        data().reset();
        SCOPED_TRACE(text);
        EXPECT_FALSE(TuningFile::apply(text, data()));
        EXPECT_EQ(data().maxEnergy, Data::DEFAULT_MAX_ENERGY);
        EXPECT_EQ(data().layerChangeProb, Data::DEFAULT_LAYER_CHANGE_PROB);
        EXPECT_EQ(data().parallax, Data::DEFAULT_PARALLAX);
        EXPECT_EQ(data().layer3Weights, Data::DEFAULT_LAYER3_WEIGHTS);
        EXPECT_TRUE(data().foodWeights.empty());
        // Empty, in contrast to the single empty entry that a parsed file without this path would
        // give.
        EXPECT_TRUE(data().friction.empty());
        EXPECT_EQ(data().versionText, "");
        for (double v :
             {data().versionNo, data().gravity, data().windDelay, data().nestSpawnRate, data().catEndSpawn}) {
            // NaN marks a real that was never read; a parsed file lacking the row would have set
            // 0.
            EXPECT_TRUE(std::isnan(v));
        }
    }
}

// Adds a stepped application and a scratch folder, for the tests where the file is read through
// the application's loop instead of being passed as text.
class TuningRequestTest : public TuningFileTest {
  protected:
    std::unique_ptr<engine::Application> app = std::make_unique<engine::Application>(
        std::make_unique<engine::HeadlessPlatform>(std::make_unique<engine::NullRenderer>()), 7,
        1'767'225'600.0);
    // The process id keeps test processes that run at the same time out of each other's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("nimbrel-tuning-" + std::to_string(::getpid()));

    void SetUp() override {
        TuningFileTest::SetUp();
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        TuningFileTest::TearDown();
    }
    std::filesystem::path write(const std::string& text) {
        const auto file = dir / "Data.xml";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Each call replaces the previous content.
        std::ofstream(file) << text;
        return file;
    }
};

TEST_F(TuningRequestTest, TheScreenIsBuiltOnceAfterTheFileArrivesWhateverItHolds) {
    // A complete file, one cut off in the middle and an empty one: the callback must run for all
    // three, though only the first changes any value.
    for (const std::string& text :
         {raven("<MaxEnergy>7</MaxEnergy>"), std::string("<raven><MaxEnergy>7"), std::string()}) {
        data().reset();
        SCOPED_TRACE(text);
        int built = 0;
        std::int32_t energyWhenBuilt = -1;
        // The result has to be held while the frames run, since dropping it cancels the request.
        auto pending = TuningFile::request(*app, data(), write(text), [&] {
            ++built;
            // Noted inside the callback to prove that the values are already applied when the
            // screen is built.
            energyWhenBuilt = data().maxEnergy;
        });
        EXPECT_EQ(built, 0);  // the file arrives on a coming turn of the loop
        EXPECT_EQ(data().maxEnergy, Data::DEFAULT_MAX_ENERGY);
        // More turns than the read needs, so that a second call of the callback would be counted.
        app->runFrames(5);
        EXPECT_EQ(built, 1);
        // Only the complete text contains the closing tag, so it expects 7 and the other two the
        // default.
        EXPECT_EQ(energyWhenBuilt,
                  text.find("</MaxEnergy>") != std::string::npos ? 7 : Data::DEFAULT_MAX_ENERGY);
    }
}

TEST_F(TuningRequestTest, AFileThatCannotBeReadBuildsNothingAndSaysSo) {
    int built = 0;
    ::testing::internal::CaptureStderr();
    // Capturing starts before the request, so a message is caught whether it is written here or
    // during a later frame.
    auto pending = TuningFile::request(*app, data(), dir / "missing.xml", [&] { ++built; });
    app->runFrames(3);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(built, 0);
    // The message must name the file; on failure the whole captured output is printed.
    EXPECT_NE(err.find("missing.xml"), std::string::npos) << err;
}

// The file is present and well formed, so the callback would run if the request were still alive.
TEST_F(TuningRequestTest, DroppingTheRequestCancelsIt) {
    int built = 0;
    {
        // The handle is destroyed at the end of this block, before any frame has run.
        auto pending = TuningFile::request(*app, data(), write(raven("")), [&] { ++built; });
    }
    app->runFrames(3);
    EXPECT_EQ(built, 0);
}

}  // namespace
}  // namespace nimbrel
