// The result lines bench_server_ingest prints are read back by the budget table: each figure by
// its name, a figure that was not measured as such, and never a number from a note or the goal.

#include <gtest/gtest.h>

#include "BenchResults.h"
#include "FigureLine.h"

namespace {

using budget::figureIn;
using budget::unmeasuredWhy;

// Reading gives back what was printed, not what was added: 48.04 goes through "%.1f" and returns
// as 48.0, so the exact comparisons depend on the formats. The note between two figures must not
// hide the one after it, and a false verdict puts GAP in the line.
TEST(ResultLine, EachFigureReadsBackByItsName) {
    ingest::FigureLine line("[9] 1,000 players, a record each every 200 ms, SQLite");
    line.add("p50", 3.5, "%.1f ms")
        .add("p99", 48.04, "%.1f ms")
        .add("errors", 0, "%.0f")
        .note("of 50000 due; 12 of 1000 logged in")
        .add("stored twice", 2, "%.0f");
    const std::string text = line.text("p99 < 50 ms, 0 errors", false);
    EXPECT_EQ(figureIn(text, "p50"), 3.5);
    EXPECT_EQ(figureIn(text, "p99"), 48.0);
    EXPECT_EQ(figureIn(text, "errors"), 0.0);
    EXPECT_EQ(figureIn(text, "stored twice"), 2.0);
    EXPECT_NE(text.find("GAP"), std::string::npos);
}

// Label, note and goal each hold a number beside words that could pass for a name; asking for
// those words must give no value.
TEST(ResultLine, NamesInTheLabelNotesOrGoalAreNoFigures) {
    ingest::FigureLine line("[9] 4 floods, 100 players");
    line.add("p99", 7, "%.0f ms").note("3 connections, 2 ended");
    const std::string text = line.text("memory growth < 50 MB", true);
    EXPECT_FALSE(figureIn(text, "100 players"));
    EXPECT_FALSE(figureIn(text, "2 ended"));
    EXPECT_FALSE(figureIn(text, "memory growth"));
}

// The missing figure has no value but keeps its reason, while its neighbour still reads as 2700. A
// nullopt verdict is reported as not judged.
TEST(ResultLine, AFigureNotMeasuredSaysWhy) {
    ingest::FigureLine line("[9] PostgreSQL");
    line.add("one process", 2700, "%.0f records/s").missing("two behind the balancer", "no scripts/lb-front");
    const std::string text = line.text("ratio >= 1.6", std::nullopt);
    EXPECT_EQ(figureIn(text, "one process"), 2700.0);
    EXPECT_FALSE(figureIn(text, "two behind the balancer"));
    EXPECT_EQ(unmeasuredWhy(text, "two behind the balancer"), "no scripts/lb-front");
    EXPECT_NE(text.find("not judged"), std::string::npos);
}

// The single reason in brackets answers for a figure the line never names.
TEST(ResultLine, AScenarioThatDidNotRunLeavesEveryFigureUnmeasured) {
    const std::string text = "[9] fairness: not measured (the server process did not start)";
    EXPECT_FALSE(figureIn(text, "first answer max"));
    EXPECT_EQ(unmeasuredWhy(text, "first answer max"), "the server process did not start");
}

}  // namespace
