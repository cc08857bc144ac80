/*
 * Checks the text and integer conversions, the rounding and the random ranges at their edges, from
 * tables of inputs and expected results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Numbers.h"

namespace engine {
namespace {

TEST(Numbers, TextToNumber) {
    const std::pair<const char*, double> cases[] = {
        {"42", 42},
        {"  -3.5 ", -3.5},
        {"", 0},
        {"   ", 0},
        {"+7", 7},
        {"1e3", 1000},
        {".5", 0.5},
        {"0x10", 16},
        {"-0x10", -16},
        {"Infinity", INFINITY},
        {"-Infinity", -INFINITY},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(toNumber(text), expected) << '"' << text << '"';
    // The whole text must form a number: the valid start of "12abc" does not help, and "inf" fails
    // although "Infinity" passes.
    for (const char* bad : {"abc", "12abc", "1,5", "nan", "inf", "0x1G", "--1", "1 2"})
        EXPECT_TRUE(std::isnan(toNumber(bad))) << '"' << bad << '"';
}

TEST(Numbers, Int32TruncatesAndWraps) {
    const double inf = std::numeric_limits<double>::infinity();
    // Out-of-range values wrap modulo 2^32 into the signed range: 4294967301 - 4294967296 = 5, and
    // -2147483649 + 4294967296 = 2147483647.
    const std::pair<double, std::int32_t> cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.0, 0},
        {std::nan(""), 0},
        {inf, 0},
        {-inf, 0},
        {2147483647.0, 2147483647},
        {2147483648.0, -2147483648},
        {4294967296.0 + 5, 5},
        {-2147483649.0, 2147483647},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(toInt32(in), out) << in;
}

TEST(Numbers, RoundingAndRandomRanges) {
    // Halves go towards positive infinity, so -1.5 gives -1, not -2.
    EXPECT_EQ(roundHalfUp(-0.5), 0.0);
    EXPECT_EQ(roundHalfUp(0.5), 1.0);
    EXPECT_EQ(roundHalfUp(-1.5), -1.0);
    EXPECT_EQ(roundHalfUp(2.4), 2.0);
    // 0.999999 * 6 lies just under 6, so its whole part is 5; this range starts at 1 and gives 6,
    // the next starts at 0 and gives 5.
    EXPECT_EQ(randomInt1(0.999999, 6), 6);
    EXPECT_EQ(randomInt1(0.1, 6), 1);
    EXPECT_EQ(randomInt0(0.999999, 6), 5);
    EXPECT_EQ(randomInt0(0.0, 6), 0);
}

}  // namespace
}  // namespace engine
