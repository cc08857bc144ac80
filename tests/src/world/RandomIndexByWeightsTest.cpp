/*
 * Checks the weighted draw of Game::randomIndexByWeights by handing it a random source that
 * returns a chosen number. The draw is scaled by the sum of the weights, each cut to a whole
 * number, and the first index whose running sum exceeds the result wins. Numeric weights are tried
 * first, then texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/Game.h"

namespace nimbrel {
namespace {

// Returns the same draw every time.
class FixedRandom final : public engine::Random {
  public:
    explicit FixedRandom(double r) : r_(r) {}
    double next() override { return r_; }

  private:
    double r_;
};

TEST(RandomIndexByWeights, WalksTheTruncatedRunningSum) {
    struct Case {
        std::vector<double> weights;
        double r;
        std::int32_t expected;
    };
    const Case cases[] = {
        {{10, 20, 30}, 0.0, 0},
        {{10, 20, 30}, 9.99 / 60, 0},
        {{10, 20, 30}, 10.0 / 60, 1},
        {{10, 20, 30}, 0.999, 2},
        // 12.9 counts as 12 and 0.5 as 0: the sum is 24, the second entry is never drawn.
        {{12.9, 0.5, 12.2}, 11.9 / 24, 0},
        {{12.9, 0.5, 12.2}, 12.0 / 24, 2},
        // Nothing qualifies: the last index.
        {{0.9, 0.2, 0.4}, 0.5, 2},
        {{0, 0, 0, 0, 0}, 0.0, 4},
        {{}, 0.3, -1},
    };
    for (const auto& c : cases) {
        FixedRandom random(c.r);
        EXPECT_EQ(Game::randomIndexByWeights(c.weights, random), c.expected) << "r=" << c.r;
    }
}

TEST(RandomIndexByWeights, ReadsTextsAsTheirNumbers) {
    // These read as 20, 0, 30, 0 and 10, with running sums 20, 20, 50, 50 and 60. A scaled draw of
    // 20 therefore skips "abc" and lands on index 2, and 55 lands on index 4.
    const std::vector<std::string> weights = {"20", "abc", " 30 ", "", "1e1"};
    FixedRandom low(19.9 / 60);
    EXPECT_EQ(Game::randomIndexByWeights(weights, low), 0);
    FixedRandom mid(20.0 / 60);
    EXPECT_EQ(Game::randomIndexByWeights(weights, mid), 2);
    FixedRandom high(55.0 / 60);
    EXPECT_EQ(Game::randomIndexByWeights(weights, high), 4);
    FixedRandom any(0.5);
    EXPECT_EQ(Game::randomIndexByWeights(std::vector<std::string>{"x", "y"}, any), 1);
}

}  // namespace
}  // namespace nimbrel
